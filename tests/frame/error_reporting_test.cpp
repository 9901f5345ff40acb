// Error texts, error information and event log entries of the frame.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/FilterInterfaces.h"
#include "platform/ErrorInfo.h"
#include "platform/EventLog.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace frame;

// The code is unsigned because values such as 0x80070005 do not fit a signed 32-bit field and
// would be a narrowing error inside the braces; the test casts it at the call.
struct ErrorTextCase {
  std::uint32_t code;
  const char16_t* text;
};

class ComErrorTextTest : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ComErrorTextTest, GivesTheSystemTextOrTheFallback) {
  EXPECT_EQ(ComErrorText(static_cast<HRESULT>(GetParam().code)), GetParam().text);
}

// The dispatch number is the distance from 0x80040200: 0x80040205 gives 5 and 0x8004FFFF gives
// 0xFDFF, which is 65023. The cases on both edges, 0x80040200 and 0x80050200, fall outside that
// range and get the general fallback with the code in hex.
INSTANTIATE_TEST_SUITE_P(Codes, ComErrorTextTest,
                         testing::Values(
                             // System texts lose exactly their one trailing line break.
                             ErrorTextCase{0x80070005, u"Access is denied."},
                             ErrorTextCase{0x80004005, u"Unspecified error"},
                             ErrorTextCase{0x80070002, u"The system cannot find the file specified."},
                             // Interface-specific codes without a system text.
                             ErrorTextCase{0x80040205, u"IDispatch error #5"},
                             ErrorTextCase{0x80040200, u"Unknown error 0x80040200"},
                             ErrorTextCase{0x8004FFFF, u"IDispatch error #65023"},
                             ErrorTextCase{0x80040201 + 0xFFFF, u"Unknown error 0x80050200"},
                             ErrorTextCase{0x80000123, u"Unknown error 0x80000123"}));

TEST(ReportErrorTest, RecordsTheThreadsErrorInformationAndReturnsTheCode) {
  const ComponentInfo& parser = *FindComponentByName("Win32BinaryParser");
  EXPECT_EQ(ReportError(parser, std::string_view("Source file not found"), IFileParser::kIid, E_FAIL), E_FAIL);
  std::optional<platform::ErrorInfo> info = platform::TakeThreadErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, u"Source file not found");
  EXPECT_EQ(info->source, u"Pelcor.Win32BinaryParser.1");
  EXPECT_EQ(info->interfaceId, IFileParser::kIid);
  // The first take above emptied the slot, so a second one must find nothing.
  EXPECT_FALSE(platform::TakeThreadErrorInfo()) << "reading the error information clears it";
}

TEST(ReportEventTest, WritesOneErrorEntryUnderTheModulesSource) {
  // The log is shared with other tests, so its size is noted first and only entries written after
  // that point are read.
  std::uint64_t start = platform::EventLog::CurrentSize(testsupport::EventLogFile().string());
  ReportEvent(kEventError, "The specified resource type cannot be found in the image file.\r\n");
  std::vector<platform::EventEntry> entries =
      platform::EventLog::ReadEntries(testsupport::EventLogFile().string(), start);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, "Quorvane");
  EXPECT_EQ(entries[0].type, 1);
  EXPECT_EQ(entries[0].eventId, 0xC0000004u);
  ASSERT_EQ(entries[0].strings.size(), 1u);
  // The trailing line break stays in the entry, unlike in the error texts above, where it is
  // removed.
  EXPECT_EQ(entries[0].strings[0], "The specified resource type cannot be found in the image file.\r\n");
}

TEST(ReportEventTest, SeveritiesAboveTheThresholdAreNotReported) {
  std::uint64_t start = platform::EventLog::CurrentSize(testsupport::EventLogFile().string());
  ReportEvent(8, "audit");
  EXPECT_TRUE(platform::EventLog::ReadEntries(testsupport::EventLogFile().string(), start).empty());
}

// Points the log variable at a path that cannot be created, and expects the report to vanish
// without an exception.
TEST(ReportEventTest, ALogThatRefusesTheSourceDropsTheReport) {
  // The log's folder is a regular file, so the source cannot be registered
  // (permission bits would not stop a test run as root).
  std::filesystem::path folder = testsupport::FreshFolder("refusing-log");
  std::ofstream(folder / "not-a-folder") << "x";
  std::filesystem::path log = folder / "not-a-folder" / "events.log";
  const char* saved = std::getenv("QUORVANE_EVENTLOG");
  // Copied before setenv, since changing the variable may invalidate the pointer that getenv
  // returned.
  std::string previous = saved ? saved : "";
  setenv("QUORVANE_EVENTLOG", log.c_str(), 1);
  // A fatal assertion here would skip the line that restores the variable, and later tests would
  // go on using the unusable path.
  EXPECT_NO_THROW(ReportEvent(kEventError, "dropped"));
  // A variable that was not set before comes back as set but empty.
  setenv("QUORVANE_EVENTLOG", previous.c_str(), 1);
  EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
