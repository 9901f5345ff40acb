// Tests of the event log stand-in: entries read back exactly as reported,
// whole lines from concurrent reporters, and a log that cannot be written
// refusing registration without leaving anything behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventLog.h"
#include "platform/LastError.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The top bit is set, so the value fits an unsigned 32-bit integer but not a signed one. It shows
// that the identifier survives being written as hex and read back.
constexpr std::uint32_t kEventId = 0xC0000004;

// An entry's time as UTC to the millisecond: 2027-01-04T15:31:59.123Z.
bool IsIsoTime(const std::string& time) {
  constexpr std::string_view kForm = "9999-99-99T99:99:99.999Z";  // 9: any digit
  if (time.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i)
    if (kForm[i] == '9' ? !std::isdigit(static_cast<unsigned char>(time[i])) : time[i] != kForm[i]) return false;
  return true;
}

// Gives each test a new temporary folder and removes it afterwards, so no test sees the log of
// another and a test can check exactly what was created.
class EventLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and dir_ can be taken from it only after the call.
    std::string pattern = testing::TempDir() + "qv-log-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Returns the raw bytes without any decoding of entries. A file that cannot be opened gives an
  // empty string.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(EventLogTest, ReportedEntriesReadBackWithTheirTexts) {
  // The folder of the log is created on registration.
  const EventLog log((dir_ / "sub" / "events.log").string());
  auto source = log.RegisterSource("Quorvane");
  ASSERT_TRUE(source);
  const std::string awkward = "tab\there\nnew line\r\\back\\slash \\n literal";
  ASSERT_TRUE(log.Report(*source, 1, 0, kEventId, {awkward}));
  ASSERT_TRUE(log.Report(*source, 3, 0, 7, {"first", ""}));
  ASSERT_TRUE(log.Report(*source, 16, 0, 0, {}));
  EXPECT_TRUE(log.DeregisterSource(*source));

  const std::string text = Read(log.File());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_NE(text.find("\tQuorvane\tError\t0xC0000004\ttab\\there\\nnew line\\r\\\\back"), std::string::npos) << text;

  const auto entries = EventLog::ReadEntries(log.File());
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& entry : entries) {
    EXPECT_TRUE(IsIsoTime(entry.time)) << entry.time;
    EXPECT_EQ(entry.processId, ::getpid());
    EXPECT_EQ(entry.source, "Quorvane");
  }
  EXPECT_EQ(entries[0].type, 1);
  EXPECT_EQ(entries[0].eventId, kEventId);
  EXPECT_EQ(entries[0].strings, std::vector<std::string>{awkward});
  EXPECT_EQ(entries[1].type, 3);  // no word: written as its number
  EXPECT_EQ(entries[1].strings, (std::vector<std::string>{"first", ""}));
  EXPECT_EQ(entries[2].type, 16);
  EXPECT_TRUE(entries[2].strings.empty());
}

TEST_F(EventLogTest, ReadingFromTheSizeAtStartGivesOnlyLaterEntries) {
  const EventLog log((dir_ / "events.log").string());
  // A log that does not exist yet counts as empty, so a start position can be taken before the
  // first report.
  EXPECT_EQ(EventLog::CurrentSize(log.File()), 0u);
  EXPECT_TRUE(EventLog::ReadEntries(log.File()).empty());

  auto source = log.RegisterSource("Quorvane");
  ASSERT_TRUE(source);
  ASSERT_TRUE(log.Report(*source, 1, 0, kEventId, {"before"}));
  // Taken between two reports, the size is the offset at which the next line will begin. Reading
  // from it therefore skips "before" without cutting a line.
  const std::uint64_t start = EventLog::CurrentSize(log.File());
  ASSERT_TRUE(log.Report(*source, 1, 0, kEventId, {"after"}));

  const auto entries = EventLog::ReadEntries(log.File(), start);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].strings, std::vector<std::string>{"after"});
}

TEST_F(EventLogTest, ReadingFromAnOffsetGivesTheWholeEntriesAfterIt) {
  const std::string first = "2024-01-01T00:00:00.000Z\t12\tQ\tError\t0x00000001\tfirst\n";
  const std::string second = "2024-01-01T00:00:01.000Z\t12\tQ\tError\t0x00000002\tsecond\n";
  const fs::path file = dir_ / "events.log";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(file, std::ios::binary) << first << second;
  const std::uint64_t size = first.size() + second.size();
  ASSERT_EQ(EventLog::CurrentSize(file.string()), size);

  struct Case {
    std::uint64_t offset;
    std::vector<std::string> strings;  // of the entries read, in order
  };
  // The offset inside "Error" leaves "ror", the identifier and the text, which is skipped as a
  // broken line, and reading goes on with the second entry. At size - 1 only the final newline is
  // left, which makes no entry.
  const Case cases[] = {
      {0, {"first", "second"}},
      {first.size(), {"second"}},
      // The rest of a line cut at its type has too few fields to be an entry.
      {first.find("Error") + 2, {"second"}},
      {size - 1, {}},
      {size, {}},
      {size + 100, {}},
      {UINT64_MAX, {}},  // no file offset: refused by the seek
  };
  for (const auto& c : cases) {
    std::vector<std::string> strings;
    for (const auto& entry : EventLog::ReadEntries(file.string(), c.offset)) {
      // Each entry in the file has one text, so the joined list shows which entries were read and
      // in what order.
      strings.insert(strings.end(), entry.strings.begin(), entry.strings.end());
    }
    EXPECT_EQ(strings, c.strings) << c.offset;
  }
  // Only a regular file has a size: a folder counts as a missing log.
  EXPECT_EQ(EventLog::CurrentSize(dir_.string()), 0u);
  EXPECT_EQ(EventLog::CurrentSize((dir_ / "missing.log").string()), 0u);
  EXPECT_TRUE(EventLog::ReadEntries(dir_.string()).empty());
}

TEST_F(EventLogTest, LinesThatAreNotEntriesAreSkipped) {
  const fs::path file = dir_ / "events.log";
  // Only the Warning line is an entry. The others fail one by one: no fields, a process id that is
  // no number, an unknown type word, an identifier without 0x, and a last line without its
  // newline, which may still be in the middle of being written.
  std::ofstream(file, std::ios::binary) << "garbage\n"
                                        << "2024-01-01T00:00:00.000Z\t12\tQ\tWarning\t0x00000001\tok\n"
                                        << "2024-01-01T00:00:00.000Z\tpid\tQ\tError\t0x00000001\n"
                                        << "2024-01-01T00:00:00.000Z\t12\tQ\tBogus\t0x00000001\n"
                                        << "2024-01-01T00:00:00.000Z\t12\tQ\tError\t1\n"
                                        << "2024-01-01T00:00:00.000Z\t12\tQ\tError\t0x00000002\tunfinished";
  const auto entries = EventLog::ReadEntries(file.string());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].processId, 12);
  EXPECT_EQ(entries[0].type, 2);
  EXPECT_EQ(entries[0].strings, std::vector<std::string>{"ok"});
}

TEST_F(EventLogTest, UnwritableLogRefusesRegistrationAndCreatesNothing) {
  // A regular file where a folder should be stops even root.
  const fs::path blocker = dir_ / "not-a-folder";
  std::ofstream(blocker) << "keep";
  struct Case {
    fs::path file;
    DWORD error;
  };
  const Case cases[] = {
      {blocker / "events.log", kErrorPathNotFound},
      {blocker / "deeper" / "events.log", kErrorPathNotFound},
      {dir_, kErrorAccessDenied},  // the folder exists; the log is a folder
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that the code checked below cannot be left over from the case
    // before.
    SetLastError(kErrorSuccess);
    const EventLog log(c.file.string());
    EXPECT_FALSE(log.RegisterSource("Quorvane")) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
  }
  EXPECT_EQ(Read(blocker), "keep");
  // The only name in the folder must be the blocker itself: neither "deeper" nor a log file may
  // have been made on the way to the failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(EventLogTest, DeregisteredSourceReportsNothing) {
  const EventLog log((dir_ / "events.log").string());
  auto source = log.RegisterSource("Quorvane");
  ASSERT_TRUE(source);
  ASSERT_TRUE(log.DeregisterSource(*source));
  // The optional still holds the old handle, so this tests that the log itself no longer knows it.
  // A second deregistration below fails for the same reason.
  EXPECT_FALSE(log.Report(*source, 1, 0, kEventId, {"dropped"}));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_FALSE(log.DeregisterSource(*source));
  EXPECT_EQ(EventLog::CurrentSize(log.File()), 0u);
}

TEST_F(EventLogTest, ConcurrentReportersWriteWholeLines) {
  constexpr int kProcesses = 4;
  // With four processes this makes 200 lines, the number expected at the end.
  constexpr int kReports = 50;
  // Long enough that a buffered or split write would interleave.
  const std::string payload(3000, 'x');
  const EventLog log((dir_ / "events.log").string());
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child registers its own source after the fork, so they share the file but not a
      // handle. If registration fails, ok is false and the loop does not touch the empty optional.
      auto source = log.RegisterSource("Q" + std::to_string(p));
      bool ok = source.has_value();
      for (int i = 0; ok && i < kReports; ++i) {
        ok = log.Report(*source, 4, 0, static_cast<std::uint32_t>(i), {payload});
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    // Waits for every child before reading, as a log read earlier could lack entries. The status
    // also tells a child that crashed from one whose report was refused.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto entries = EventLog::ReadEntries(log.File());
  // A torn line would show up here as a missing entry, or below as a payload of the wrong length.
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kProcesses * kReports));
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.strings, std::vector<std::string>{payload});
  }
}

TEST(EventLogFileTest, DefaultFileFollowsTheEnvironment) {
  struct Case {
    const char* eventLog;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // The rows go through the order of precedence: the log's own variable, then XDG_DATA_HOME, then
  // HOME. An empty QUORVANE_EVENTLOG counts as not set.
  const Case cases[] = {
      {"/l/e.log", "/x", "/h", "/l/e.log"},
      {nullptr, "/x", "/h", "/x/quorvane/events.log"},
      {"", nullptr, "/h", "/h/.local/share/quorvane/events.log"},
  };
  // Copies the value into a string, because the pointer from getenv may no longer be valid after
  // the setenv calls below. No value records that the variable was not set.
  const auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  // nullptr removes the variable instead of making it empty, so the two states can be tested
  // apart.
  const auto put = [](const char* name, const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); };
  const auto savedLog = keep("QUORVANE_EVENTLOG");
  const auto savedXdg = keep("XDG_DATA_HOME");
  const auto savedHome = keep("HOME");
  for (const auto& c : cases) {
    put("QUORVANE_EVENTLOG", c.eventLog);
    put("XDG_DATA_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(EventLog::DefaultFile(), c.expected);
  }
  // The environment belongs to the whole process, so it is put back for later tests; a variable
  // that was not set before is removed again.
  put("QUORVANE_EVENTLOG", savedLog ? savedLog->c_str() : nullptr);
  put("XDG_DATA_HOME", savedXdg ? savedXdg->c_str() : nullptr);
  put("HOME", savedHome ? savedHome->c_str() : nullptr);
}

}  // namespace
