/*
 * Gives the tests a private folder, runs the built program through the shell and watches
 * processes. The run folder is made on first use and holds the fresh folders, the event log and
 * the captured stderr. A global test environment exports the registry and log paths before the
 * tests start, so that programs started through RunCommand inherit them, and removes the folder
 * afterwards.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

std::filesystem::path MakeRunFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a modifiable
  // string.
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// Points the registry and the event log at the run's own folder, so that no
// test touches the user's, and cleans up after the run.
class QuorvaneEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("QUORVANE_REGISTRY", (RunFolder() / "registry").c_str(), 1);
    setenv("QUORVANE_EVENTLOG", EventLogFile().c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    // The variable keeps the files even when its value is empty. With the error code, a failed
    // removal does not throw.
    if (!std::getenv("QUORVANE_KEEP_TEST_FILES")) std::filesystem::remove_all(RunFolder(), ignored);
  }
};

// Registered while statics are initialised, before main can run the tests; googletest takes
// ownership of the object.
[[maybe_unused]] testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new QuorvaneEnvironment);

}  // namespace

const std::filesystem::path& RunFolder() {
  static const std::filesystem::path folder = MakeRunFolder();
  return folder;
}

std::filesystem::path FreshFolder(const std::string& name) {
  static int counter = 0;
  // The counter is shared by all names: asking for a, b and a again gives a-1, b-2 and a-3.
  std::filesystem::path folder = RunFolder() / (name + "-" + std::to_string(++counter));
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path Fixture(const std::string& arch, const std::string& name) {
  return std::filesystem::path(QUORVANE_FIXTURES_DIR) / arch / name;
}

std::filesystem::path BinaryFolder() {
  return QUORVANE_BIN_DIR;
}

std::string QuorvaneProgram() {
  return ShellQuote((BinaryFolder() / "quorvane").string());
}

std::vector<std::filesystem::path> WineBinaries() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A missing folder sets ec and gives an empty range instead of throwing.
  for (const auto& item : std::filesystem::directory_iterator("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", ec))
    if (item.path().extension() == ".dll" || item.path().extension() == ".exe") files.push_back(item.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path EventLogFile() {
  return RunFolder() / "events.log";
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // The text it's becomes 'it'\''s': the quotes close, an escaped quote follows and new quotes
    // open.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

CommandResult RunCommand(const std::string& command) {
  std::filesystem::path errFile = RunFolder() / ("stderr-" + std::to_string(getpid()) + ".txt");
  std::string full = command + " 2>" + ShellQuote(errFile.string());
  CommandResult result;
  if (std::FILE* pipe = popen(full.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // pclose has waited for the command, so its stderr file is complete here. The next command of
  // this process overwrites it.
  std::ifstream err(errFile);
  std::stringstream text;
  text << err.rdbuf();
  result.err = text.str();
  return result;
}

CommandResult SameTexts(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::uint16_t language, std::optional<std::uint16_t> sourceLanguage) {
  return RunCommand("python3 " + ShellQuote(std::string(QUORVANE_SOURCE_DIR) + "/tests/support/resdecode.py") +
                    " same-texts " + ShellQuote(source.string()) + " " + ShellQuote(target.string()) +
                    " --target-language " + std::to_string(language) +
                    (sourceLanguage ? " --source-language " + std::to_string(*sourceLanguage) : ""));
}

bool ProcessRunning(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state follows the parenthesised program name; Z is an ended process.
  const std::size_t close = text.rfind(')');
  // A process that is gone has no stat file, which leaves the text empty and the answer false. The
  // search runs from the end because a program name may itself hold a parenthesis, as in "42 (a)
  // b) S".
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool ProcessEndsSoon(int pid) {
  for (int i = 0; i < 100 && ProcessRunning(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Looks once more, as the process may have ended during the last of the 100 waits of 20 ms.
  return !ProcessRunning(pid);
}

}  // namespace testsupport
