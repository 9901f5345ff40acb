// What merge does to files: read-only sources and targets, a target that is
// its own source, a target that cannot be written, and a conversion killed
// at any moment, which leaves the target as it was or complete.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// The path comes back unquoted. The shell commands below quote it themselves, while execl in the
// last test needs the bare path.
std::string Program() {
  return (testsupport::BinaryFolder() / "quorvane").string();
}

// A file that cannot be opened gives an empty vector, not an error, so a vanished target would
// differ from the old bytes.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed extract is recorded with EXPECT and the path is still returned, so the test runs on.
// `option` is appended unquoted and has to bring its own leading space.
std::filesystem::path Extract(const std::filesystem::path& binary, const std::filesystem::path& doc,
                              const std::string& option = "") {
  testsupport::CommandResult r = RunCommand(ShellQuote(Program()) + " extract " + ShellQuote(binary.string()) + " -o " +
                                            ShellQuote(doc.string()) + option);
  EXPECT_EQ(r.status, 0) << r.err;
  return doc;
}

// The result is returned unchecked, since one test expects the merge to fail. 0x407 is 1031,
// German.
testsupport::CommandResult Merge(const std::filesystem::path& doc, const std::filesystem::path& target) {
  return RunCommand(ShellQuote(Program()) + " merge " + ShellQuote(doc.string()) + " -o " +
                    ShellQuote(target.string()) + " --language 0x407");
}

// Some handled resources under German and none under `source` (any language
// but German when not given).
bool AllHandledUnderGerman(const std::filesystem::path& file, std::optional<std::uint16_t> source = std::nullopt) {
  auto image = platform::PeImage::Open(file.string());
  if (!image) return false;
  std::size_t handled = 0;
  for (const auto& r : image->AllResources()) {
    // number() is read just for numeric ids; resources whose type is a name are passed over.
    if (!r.type.isNumber()) continue;
    const auto t = r.type.number();
    // The Windows types for menus (4), dialogs (5), string tables (6), version information (16)
    // and dialog init data (240).
    if (t != 4 && t != 5 && t != 6 && t != 16 && t != 240) continue;
    // With `source` 0x0409, an entry under 0x0409 fails here, while one under 0x040C passes and is
    // skipped by the next line. Without `source`, both fail.
    if (source ? r.language == *source : r.language != 0x0407) return false;
    if (r.language != 0x0407) continue;
    ++handled;
  }
  // A file with no handled resource would pass the loop untouched, so at least one under German is
  // required.
  return handled > 0;
}

// Looks at the folder's direct entries, not into subfolders.
bool NoTemporaryFiles(const std::filesystem::path& folder) {
  for (const auto& item : std::filesystem::directory_iterator(folder))
    if (item.path().filename().string().find("~pelcor.update.") != std::string::npos) return false;
  return true;
}

// 0222 covers the write bits of owner, group and others: 0444 passes, 0644 does not. The mode is
// inspected instead of trying a write, which root could do anyway. A missing file counts as not
// read-only.
bool IsReadOnly(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

TEST(MergeFilesTest, AReadOnlySourceGivesAReadOnlyTargetAndNoTemporaryFile) {
  std::filesystem::path folder = testsupport::FreshFolder("read-only");
  std::filesystem::copy_file(testsupport::Fixture("x86", "menus.exe"), folder / "menus.exe");
  ::chmod((folder / "menus.exe").c_str(), 0444);
  // The mode is set before this line, so extract as well as merge must cope with a read-only
  // source.
  const auto doc = Extract(folder / "menus.exe", folder / "menus.vqd");
  testsupport::CommandResult r = Merge(doc, folder / "menus.de");
  ASSERT_EQ(r.status, 0) << r.err;
  // The target takes the source's extension and its read-only state.
  EXPECT_TRUE(AllHandledUnderGerman(folder / "menus.de.exe"));
  EXPECT_TRUE(IsReadOnly(folder / "menus.de.exe"));
  EXPECT_TRUE(IsReadOnly(folder / "menus.exe")) << "the source is left alone";
  EXPECT_TRUE(NoTemporaryFiles(folder));
}

TEST(MergeFilesTest, ASourceThatIsItsOwnTargetIsReplaced) {
  std::filesystem::path folder = testsupport::FreshFolder("same-file");
  std::filesystem::copy_file(testsupport::Fixture("x64", "dialogs.exe"), folder / "dialogs.exe");
  const auto doc = Extract(folder / "dialogs.exe", folder / "dialogs.vqd");
  // The target is the very file the document was extracted from, so the merge has to read and
  // replace the same path.
  testsupport::CommandResult r = Merge(doc, folder / "dialogs.exe");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(AllHandledUnderGerman(folder / "dialogs.exe"));
  EXPECT_TRUE(NoTemporaryFiles(folder));
}

TEST(MergeFilesTest, ATargetThatCannotBeWrittenFailsTheConversion) {
  std::filesystem::path folder = testsupport::FreshFolder("unwritable");
  std::filesystem::copy_file(testsupport::Fixture("x64", "menus.exe"), folder / "menus.exe");
  const auto doc = Extract(folder / "menus.exe", folder / "menus.vqd");
  // A regular file stands where the target path needs a folder. Creating anything beneath it fails
  // even for root, which permission bits would not ensure. The unnamed stream closes at the end of
  // the statement, so the file is complete before the merge.
  std::ofstream(folder / "plain-file") << "not a folder";
  testsupport::CommandResult r = Merge(doc, folder / "plain-file" / "menus.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The update file could not be made in the folder " + (folder / "plain-file").string() + ": "),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(NoTemporaryFiles(folder));
}

// A conversion killed at any moment leaves the target either byte for byte
// as it was or complete.
TEST(MergeFilesTest, AConversionKilledAtAnyMomentNeverLeavesAPartialTarget) {
  std::filesystem::path folder = testsupport::FreshFolder("killed");
  std::filesystem::path source = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/comctl32.dll";
  if (!std::filesystem::exists(source)) source = testsupport::Fixture("x64", "dialogs_controls.exe");
  std::filesystem::copy_file(source, folder / "source.dll");
  // English, with its neutral resources: the real binary carries more languages.
  const auto doc = Extract(folder / "source.dll", folder / "source.vqd", " --source-language 1033");
  // Every round starts from a copy of this file, so its bytes are the reference for an untouched
  // target.
  const std::vector<std::uint8_t> old = Bytes(folder / "source.dll");

  int asWas = 0, complete = 0;
  // Microseconds, from an immediate kill up to 0.4 seconds, to hit different stages of the
  // conversion.
  for (int delayMicros : {0, 500, 2000, 5000, 10000, 20000, 40000, 80000, 160000, 400000}) {
    SCOPED_TRACE(delayMicros);
    const std::filesystem::path target = folder / "target.dll";
    // Overwriting puts the old bytes back, so no round inherits the result of the one before.
    std::filesystem::copy_file(folder / "source.dll", target, std::filesystem::copy_options::overwrite_existing);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The program is started without a shell, so `child` is the conversion itself and the signal
      // cannot hit a shell in its place.
      execl(Program().c_str(), "quorvane", "merge", doc.c_str(), "-o", target.c_str(), "--language", "0x407",
            static_cast<char*>(nullptr));
      // Reached when execl fails. _exit skips the exit handlers and stream buffers inherited from
      // the test process.
      _exit(127);
    }
    usleep(static_cast<useconds_t>(delayMicros));
    kill(child, SIGKILL);
    int status = 0;
    // Reading the target has to wait until the child is gone. A child that had already finished
    // keeps its process id until this call, so the kill above cannot reach a stranger.
    waitpid(child, &status, 0);
    const std::vector<std::uint8_t> now = Bytes(target);
    if (now == old) {
      ++asWas;
    } else {
      // 0x0409 is the 1033 given to extract. Resources in further languages may stay, so only
      // leftovers in English count against the target.
      EXPECT_TRUE(AllHandledUnderGerman(target, 0x0409)) << "the target is neither the old file nor a complete conversion";
      ++complete;
    }
  }
  EXPECT_GT(asWas + complete, 0);
}

}  // namespace
