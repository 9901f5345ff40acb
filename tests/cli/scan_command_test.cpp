// `quorvane scan`: the answer line per file, the JSON array, exit statuses,
// concurrent scans, and the scanner's judgement of real binaries (the
// corkami corpus and the wine DLLs, when installed).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;

const std::string kFormat = "The selected file appears to be of an invalid or unsupported format ";
const std::string kTruncation =
    "rejected: " + kFormat + "(Attempt to update resources in target file results in truncation).";

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

// Runs `quorvane scan` in `folder` on `files` (relative names, so that the
// output is stable).
testsupport::CommandResult ScanIn(const fs::path& folder, const std::vector<std::string>& files,
                                  const std::string& options = "") {
  std::string command = "cd " + ShellQuote(folder.string()) + " && " + Program() + " scan " + options;
  for (const std::string& f : files) command += " " + ShellQuote(f);
  return RunCommand(command);
}

// `file: answer` lines into a map.
std::map<std::string, std::string> Answers(const std::string& out) {
  std::map<std::string, std::string> answers;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) answers[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return answers;
}

fs::path FolderWith(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fixtures) {
  fs::path folder = testsupport::FreshFolder(name);
  for (const auto& [fixture, as] : fixtures) fs::copy_file(testsupport::Fixture("x64", fixture), folder / as);
  return folder;
}

std::set<std::string> FolderContent(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

TEST(ScanCommandTest, OneAnswerLinePerFileAndTheExitStatus) {
  fs::path folder = FolderWith("scan-lines", {{"dialogs.exe", "app.exe"},
                                              {"scanner_icons_manifest.exe", "icons.exe"},
                                              {"scanner_two_code_pages.dll", "mixed.dll"}});
  auto r = ScanIn(folder, {"app.exe", "icons.exe", "mixed.dll", "absent.dll"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "app.exe: translatable\n"
            "icons.exe: nothing to translate\n"
            "mixed.dll: rejected: " +
                kFormat + "(The file contains resources with more than one language).\n" +
                "absent.dll: rejected: File not found\n");

  r = ScanIn(folder, {"app.exe", "icons.exe"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "app.exe: translatable\nicons.exe: nothing to translate\n");
  EXPECT_EQ(FolderContent(folder), (std::set<std::string>{"app.exe", "icons.exe", "mixed.dll"}));
}

TEST(ScanCommandTest, JsonIsOneArrayOfObjects) {
  fs::path folder = FolderWith("scan-json", {{"dialogs.exe", "app.exe"}, {"scanner_two_code_pages.exe", "mixed.exe"}});
  auto r = ScanIn(folder, {"app.exe", "mixed.exe"}, "--json");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "[{\"file\":\"app.exe\",\"convertible\":true,\"translatable\":true,\"message\":null},\n"
            " {\"file\":\"mixed.exe\",\"convertible\":false,\"translatable\":false,\"message\":"
            "\"The selected file appears to be of an invalid or unsupported format\\n"
            "(The file contains resources with more than one language).\"}]\n");
}

TEST(ScanCommandTest, UsageErrors) {
  for (const char* arguments : {"", "--jsn app.exe"}) {
    auto r = RunCommand(Program() + " scan " + arguments);
    EXPECT_EQ(r.status, 2) << arguments;
    EXPECT_NE(r.err.find("scan: "), std::string::npos) << r.err;
  }
}

// Sixteen files, among them exe/dll pairs whose temporary copies would have
// the same name, are scanned side by side, each on its own copy.
TEST(ScanCommandTest, SixteenFilesTakeLittleMoreThanOne) {
  std::vector<std::pair<std::string, std::string>> fixtures;
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) {
    for (const char* extension : {".exe", ".dll"}) {
      const std::string name = "app" + std::to_string(i) + extension;
      fixtures.push_back({std::string("menus") + extension, name});
      names.push_back(name);
    }
  }
  fs::path folder = FolderWith("scan-sixteen", fixtures);
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto one = ScanIn(folder, {names.front()});
  const auto oneTime = Clock::now() - start;
  start = Clock::now();
  auto all = ScanIn(folder, names);
  const auto allTime = Clock::now() - start;

  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(all.status, 0) << all.out;
  const std::map<std::string, std::string> answers = Answers(all.out);
  EXPECT_EQ(answers.size(), 16u);
  for (const auto& [file, answer] : answers) EXPECT_EQ(answer, "translatable") << file;
  // One after another they would take sixteen seconds.
  EXPECT_LT(allTime, oneTime + std::chrono::seconds(5));
  EXPECT_EQ(FolderContent(folder).size(), 16u);
}

fs::path CorpusFolder() {
  if (const char* folder = std::getenv("QUORVANE_CORPUS"); folder && *folder) return folder;
  return QUORVANE_DEFAULT_CORPUS;
}

// Single-section files, whose resources share their section with code and
// data: the updater can only place rewritten resources in a new section, so
// the file changes size.
const std::set<std::string> kTruncatedByUpdate = {"resource_string.exe", "standard.exe", "version_std.exe"};

TEST(ScanCommandTest, CorpusFilesThatChangeSizeInAnUpdateAreRejected) {
  const fs::path corpus = CorpusFolder();
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  // The scan writes beside each file: work on copies.
  fs::path folder = testsupport::FreshFolder("scan-corpus");
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(corpus)) {
    if (!item.is_regular_file()) continue;
    fs::copy_file(item.path(), folder / item.path().filename());
    names.push_back(item.path().filename().string());
  }
  auto r = ScanIn(folder, names);
  EXPECT_EQ(r.status, 1);
  std::set<std::string> truncated;
  for (const auto& [file, answer] : Answers(r.out))
    if (answer == kTruncation) truncated.insert(file);
  EXPECT_EQ(truncated, kTruncatedByUpdate);
  EXPECT_EQ(FolderContent(folder).size(), names.size());
}

TEST(ScanCommandTest, SoundWineDllsPassTheUpdateTest) {
  // QUORVANE_WINE_DLLS, else where the Debian package installs them.
  const char* setting = std::getenv("QUORVANE_WINE_DLLS");
  const fs::path wine = setting && *setting ? setting : "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
  if (!fs::is_directory(wine)) GTEST_SKIP() << "the wine DLLs are not installed";
  fs::path folder = testsupport::FreshFolder("scan-wine");
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(wine)) {
    if (item.path().extension() != ".dll" || !item.is_regular_file() || item.file_size() > 512 * 1024) continue;
    fs::copy_file(item.path(), folder / item.path().filename());
    names.push_back(item.path().filename().string());
  }
  ASSERT_FALSE(names.empty());
  auto r = ScanIn(folder, names);
  const std::map<std::string, std::string> answers = Answers(r.out);
  EXPECT_EQ(answers.size(), names.size());
  std::size_t translatable = 0;
  for (const auto& [file, answer] : answers) {
    if (answer == "translatable") ++translatable;
    // Wine DLLs carry their translations: several code pages and one
    // identifier under many languages are what they may be rejected for.
    if (answer.rfind("rejected: ", 0) == 0) {
      EXPECT_TRUE(answer.find("more than one language") != std::string::npos ||
                  answer.find("duplicate resource id") != std::string::npos)
          << file << ": " << answer;
    }
  }
  EXPECT_GT(translatable, 0u);
  EXPECT_EQ(FolderContent(folder).size(), names.size());
}

}  // namespace

namespace {

// The scanner's copy goes into a private folder of its own: a file in a
// folder that takes no new files is scanned, and nothing is left beside it.
TEST(ScanCommandTest, AFileInAReadOnlyFolderIsScannedAndNothingIsLeftBesideIt) {
  fs::path folder = FolderWith("scan-read-only", {{"dialogs.exe", "app.exe"}, {"menus.dll", "menus.dll"}});
  // Read-only for its owner; for root, which writes anyway, immutable.
  const std::string quoted = ShellQuote(folder.string());
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const bool immutable = ::access(folder.c_str(), W_OK) == 0 && RunCommand("chattr +i " + quoted).status == 0;
  if (::access(folder.c_str(), W_OK) == 0 && !immutable) {
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "the folder cannot be made to refuse new files here";
  }
  auto r = ScanIn(folder, {"app.exe", "menus.dll"});
  if (immutable) RunCommand("chattr -i " + quoted);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "app.exe: translatable\nmenus.dll: translatable\n");
  EXPECT_EQ(FolderContent(folder), (std::set<std::string>{"app.exe", "menus.dll"}));
}

}  // namespace
