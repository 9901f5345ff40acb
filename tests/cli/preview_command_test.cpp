// `quorvane preview` end to end: the document of the preview fixture, the
// preview writer loaded through the registry, and a stand-in previewer
// beside a module path of the test's own, which records its arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "frame/Components.h"
#include "platform/PeImage.h"
#include "platform/PreviewFiles.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;

constexpr const char* kRecord = "Pelcor_Win32BinaryPreviewProcessId";
constexpr const char* kOutside = "Preview is only possible if the cursor is placed within a valid menu or dialog";
constexpr const char* kWrongKind = "Preview is only possible for menus, and dialogs, not for string";

std::string Quorvane() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::string InprocKey() {
  return "CLSID\\" + frame::kClsidWin32BinaryPreviewWriter.ToString() + "\\InprocServer32";
}

struct Started {
  pid_t pid = 0;
  std::vector<std::string> arguments;
};

class PreviewCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::FreshFolder("preview");
    ASSERT_EQ(RunCommand(Quorvane() + " register").status, 0);
    const fs::path module = folder_ / "module";
    fs::create_directories(module / "VistrelApp");
    fs::create_symlink(testsupport::BinaryFolder() / "Quorvane.so", module / "Quorvane.so");
    fs::copy_file(QUORVANE_STANDIN_PREVIEWER, module / "VistrelApp" / "Vistrel.exe");
    PointModuleAt(module / "Quorvane.so");
    log_ = folder_ / "standin.log";
    setenv("QUORVANE_STANDIN_LOG", log_.c_str(), 1);
    registry_.DeleteKey(platform::Hive::CurrentUser, kRecord);
    document_ = folder_ / "app.vqd";
    ASSERT_EQ(RunCommand(Quorvane() + " extract " +
                         ShellQuote(testsupport::Fixture("x86", "preview_cases.exe").string()) + " -o " +
                         ShellQuote(document_.string()))
                  .status,
              0);
  }

  void TearDown() override {
    for (const Started& s : StartedPreviewers())
      if (testsupport::ProcessRunning(s.pid)) kill(s.pid, SIGKILL);
    PointModuleAt(testsupport::BinaryFolder() / "Quorvane.so");
  }

  void PointModuleAt(const fs::path& module) {
    ASSERT_EQ(registry_.SetString(platform::Hive::ClassesRoot, InprocKey(), "", module.string()), 0);
  }

  // The first line of the document that holds `text`, from 1.
  int LineOf(const std::string& text) const {
    std::ifstream in(document_);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      if (line.find(text) != std::string::npos) return n;
    ADD_FAILURE() << text << " is not in the document";
    return 0;
  }

  testsupport::CommandResult Preview(const std::string& at, const fs::path& out, const std::string& options = "") {
    return RunCommand(Quorvane() + " preview " + ShellQuote(document_.string()) + " --language 0x407 --at " + at +
                      " -o " + ShellQuote(out.string()) + " " + options);
  }

  std::vector<Started> StartedPreviewers() const {
    std::vector<Started> all;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
      Started s;
      std::stringstream fields(line);
      std::string field;
      std::getline(fields, field, '\x1f');
      s.pid = std::stoi(field);
      while (std::getline(fields, field, '\x1f')) s.arguments.push_back(field);
      all.push_back(s);
    }
    return all;
  }

  // The previewers once `count` have started: a stand-in writes its line a
  // moment after the preview that started it has returned.
  std::vector<Started> WaitForPreviewers(std::size_t count) const {
    std::vector<Started> started = StartedPreviewers();
    for (int i = 0; i < 200 && started.size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      started = StartedPreviewers();
    }
    return started;
  }

  std::optional<std::uint32_t> RecordedId(const char* value) const {
    return registry_.QueryDword(platform::Hive::CurrentUser, kRecord, value);
  }

  platform::Registry registry_;
  fs::path folder_, log_, document_;
};

struct CursorCase {
  const char* name;
  const char* lineText;  // the cursor stands on the first line holding it
  int lineOffset;
  const char* column;    // ":COL", or "" for the line alone
  const char* kind;     // what the previewer is started on, or nullptr: refused
  const char* id;
  const char* message;  // the refusal
};

TEST_F(PreviewCommandTest, TheCursorPicksTheDialogOrMenuAroundItOrRefusesThePreview) {
  const CursorCase cases[] = {
      {"inside dialog 101", "Every control", 0, "", "dialog", "101", nullptr},
      {"on dialog 101's start tag", "dialog id=\"101\"", 0, "", "dialog", "101", nullptr},
      {"on dialog 101's end tag", "dialog id=\"102\"", -3, "", "dialog", "101", nullptr},
      {"in dialog 102's start tag, at a column", "dialog id=\"102\"", 0, ":30", "dialog", "102", nullptr},
      {"inside the menu", "<text>Recent</text>", 0, "", "menu", "200", nullptr},
      {"between two dialogs", "dialog id=\"102\"", -2, "", nullptr, nullptr, kOutside},
      {"inside the string table", "A string", 0, "", nullptr, nullptr, kWrongKind},
      {"inside the version information", "&lt;productname&gt;", 0, "", nullptr, nullptr, kWrongKind},
      {"after the resources", "</document>", 0, "", nullptr, nullptr, kOutside},
  };
  int n = 0;
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = folder_ / ("case" + std::to_string(++n) + ".exe");
    const std::size_t before = StartedPreviewers().size();
    const auto result = Preview(std::to_string(LineOf(c.lineText) + c.lineOffset) + c.column, out);
    if (!c.kind) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      EXPECT_FALSE(fs::exists(out)) << "a refused preview writes no file";
      EXPECT_EQ(StartedPreviewers().size(), before) << "and starts nothing";
      continue;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, platform::PreviewPagePath(out.string()) + "\n");
    const std::vector<Started> started = WaitForPreviewers(before + 1);
    ASSERT_EQ(started.size(), before + 1);
    EXPECT_EQ(started.back().arguments, (std::vector<std::string>{"Vistrel.exe", "?fp", out.string(), "?rd", c.kind,
                                                                  "?rid", c.id, "?d", "?notdual"}));
    // The preview file holds the whole binary, translated under the target language.
    const auto image = platform::PeImage::Open(out.string());
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->Find(5, 101, 0x407));
    EXPECT_TRUE(image->Find(5, 102, 0x407));
    EXPECT_TRUE(image->Find(4, 200, 0x407));
  }
}

TEST_F(PreviewCommandTest, ThePreviewerGetsAnArgumentVectorAndTheRecordTheSide) {
  // A blank in the path stays inside one argument; the source side with the
  // dual flag gives "?s" and "?dual" and is recorded under the source values.
  fs::create_directories(folder_ / "with blank");
  const fs::path out = folder_ / "with blank" / "preview.exe";
  // The record is missing: it is made with its initial values.
  ASSERT_FALSE(registry_.KeyExists(platform::Hive::CurrentUser, kRecord));
  const auto result = Preview(std::to_string(LineOf("Every control")), out, "--source-side --dual");
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<Started> started = WaitForPreviewers(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].arguments, (std::vector<std::string>{"Vistrel.exe", "?fp", out.string(), "?rd", "dialog",
                                                            "?rid", "101", "?s", "?dual"}));
  EXPECT_EQ(RecordedId("SourceProcessId"), static_cast<std::uint32_t>(started[0].pid));
  EXPECT_EQ(registry_.QueryString(platform::Hive::CurrentUser, kRecord, "SourceFilePath"), out.string());
  EXPECT_EQ(RecordedId("DestProcessId"), 0xFFFFFFFFu);
  EXPECT_EQ(registry_.QueryString(platform::Hive::CurrentUser, kRecord, "DestFilePath"), "");
}

TEST_F(PreviewCommandTest, APreviewClosesTheEarlierPreviewersOfItsSideOrOfBothAndDeletesTheirFiles) {
  const std::string at = std::to_string(LineOf("Every control"));
  const fs::path first = folder_ / "first.exe", second = folder_ / "second.exe", third = folder_ / "third.exe";
  ASSERT_EQ(Preview(at, first, "--source-side --dual").status, 0);
  ASSERT_EQ(Preview(at, second, "--dual").status, 0);
  std::vector<Started> started = WaitForPreviewers(2);
  ASSERT_EQ(started.size(), 2u);
  // With the dual flag the destination preview leaves the source side's be.
  EXPECT_TRUE(testsupport::ProcessRunning(started[0].pid));
  EXPECT_TRUE(fs::exists(first));
  // Without it, the next preview closes both sides and deletes both files.
  ASSERT_EQ(Preview(at, third).status, 0);
  EXPECT_TRUE(testsupport::ProcessEndsSoon(started[0].pid));
  EXPECT_TRUE(testsupport::ProcessEndsSoon(started[1].pid));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(third));
  // A preview written where the last one was is not deleted after it was made.
  ASSERT_EQ(Preview(at, third).status, 0);
  started = WaitForPreviewers(4);
  ASSERT_EQ(started.size(), 4u);
  EXPECT_TRUE(testsupport::ProcessEndsSoon(started[2].pid));
  EXPECT_TRUE(fs::exists(third));
  EXPECT_TRUE(testsupport::ProcessRunning(started[3].pid));
  EXPECT_EQ(RecordedId("DestProcessId"), static_cast<std::uint32_t>(started[3].pid));
}

TEST_F(PreviewCommandTest, APreviewWhosePreviewerHasEndedIsDeletedByItsMark) {
  // The real previewer ends once it has written its page: its preview file
  // is known by the mark the preview writer put on it.
  const std::string at = std::to_string(LineOf("Every control"));
  const fs::path first = folder_ / "first.exe";
  ASSERT_EQ(Preview(at, first).status, 0);
  const std::vector<Started> started = WaitForPreviewers(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(platform::IsMarkedPreview(first.string()));
  std::ofstream(platform::PreviewPagePath(first.string())) << "<html></html>";
  kill(started[0].pid, SIGKILL);
  ASSERT_TRUE(testsupport::ProcessEndsSoon(started[0].pid));
  ASSERT_EQ(Preview(at, folder_ / "second.exe").status, 0);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(platform::PreviewPagePath(first.string()))) << "and its page";
}

TEST_F(PreviewCommandTest, AStaleRecordEndsNoOtherProcessAndDeletesNoOtherFile) {
  // An unrelated process under the recorded identifier (one that was reused)
  // and a file the user made at the recorded path.
  const pid_t unrelated = fork();
  if (unrelated == 0) {
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  const fs::path userFile = folder_ / "notes.txt";
  std::ofstream(userFile) << "mine";
  ASSERT_EQ(registry_.SetDword(platform::Hive::CurrentUser, kRecord, "DestProcessId", unrelated), 0);
  ASSERT_EQ(registry_.SetString(platform::Hive::CurrentUser, kRecord, "DestFilePath", userFile.string()), 0);
  ASSERT_EQ(registry_.SetDword(platform::Hive::CurrentUser, kRecord, "SourceProcessId", 0), 0);
  ASSERT_EQ(Preview(std::to_string(LineOf("Every control")), folder_ / "p.exe").status, 0);
  int status = 0;
  EXPECT_EQ(waitpid(unrelated, &status, WNOHANG), 0) << "the unrelated process still runs";
  EXPECT_TRUE(fs::exists(userFile));
  kill(unrelated, SIGKILL);
  waitpid(unrelated, &status, 0);
}

TEST_F(PreviewCommandTest, APreviewerThatCannotBeStartedIsReportedWithThePreviewFile) {
  const fs::path empty = folder_ / "elsewhere";
  fs::create_directories(empty);
  fs::create_symlink(testsupport::BinaryFolder() / "Quorvane.so", empty / "Quorvane.so");
  PointModuleAt(empty / "Quorvane.so");
  const fs::path out = folder_ / "p.exe";
  const auto result = Preview(std::to_string(LineOf("Every control")), out);
  EXPECT_EQ(result.status, 1);
  const std::string previewer = (empty / "VistrelApp" / "Vistrel.exe").string();
  EXPECT_NE(result.err.find("The previewer " + previewer + " could not be started: No such file or directory"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, out.string() + "\n");
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(RecordedId("DestProcessId"), 0xFFFFFFFFu) << "nothing is recorded";
}

}  // namespace
