// The parser component over compiled fixtures: the document it sends,
// progress, batches and failures.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "forward/Win32BinaryParser.h"
#include "frame/ComObject.h"
#include "host/CContext.h"
#include "platform/ErrorInfo.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace frame;
using testsupport::RecordingSink;

// Both statuses start as failures, so a Parse that never ran cannot be taken for one that
// succeeded.
struct ParseRun {
  HRESULT initialize = E_FAIL;
  HRESULT parse = E_FAIL;
  std::vector<std::string> events;
  std::vector<int> progress;
};

// Runs the component once over a file and returns all that a test may check. The progress callback
// writes into the local run by reference, so it may be called only until this function returns.
// The events are copied out because the sink goes away with its last reference.
ParseRun Parse(const std::filesystem::path& file) {
  ParseRun run;
  ComPtr<RecordingSink> sink = MakeObject<RecordingSink>();
  ComPtr<host::CContext> context =
      MakeObject<host::CContext>([&](int percent) { run.progress.push_back(percent); }, nullptr);
  ComPtr<forward::Win32BinaryParser> parser = MakeObject<forward::Win32BinaryParser>();
  run.initialize = parser->Initialize(file.u16string(), 0, 0, 0, 0, context.Get(), sink.Get());
  // Parsing is tried only after a successful Initialize; otherwise run.parse keeps its E_FAIL.
  if (Succeeded(run.initialize)) run.parse = parser->Parse(0);
  run.events = sink->events;
  return run;
}

// Reads the whole trace file as it stands now. The variable is tested first because a stream must
// not be given a null path; when it is unset, the stream does not open and the result is empty.
std::string TraceText() {
  std::ifstream in(std::getenv("QUORVANE_TRACE") ? std::getenv("QUORVANE_TRACE") : "");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only the first 6 and the last 23 events are compared, so what lies inside the menus is left
// open. In the strings, "Files: %d" arrives as a text followed by an inline tag, and line breaks
// and indents arrive as texts of their own.
TEST(ParserComponentTest, SendsTheGroupsAndStringsOfASmallDocument) {
  ParseRun run = Parse(testsupport::Fixture("x64", "forward_small_document.exe"));
  ASSERT_EQ(run.initialize, S_OK);
  ASSERT_EQ(run.parse, S_OK);
  const std::vector<std::string>& e = run.events;
  ASSERT_GE(e.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(e.begin(), e.begin() + 6),
            (std::vector<std::string>{"start", "tag S <resources>", "text \n", "text \t", "tag S <menus>", "text \n"}));
  std::vector<std::string> tail = {"text \t",
                                   "tag E </menus>",
                                   "text \n",
                                   "text \t",
                                   "tag S <stringtable>",
                                   "text \n",
                                   "text \t\t",
                                   "tag S <string id=\"1\">",
                                   "text Ready",
                                   "tag E </string>",
                                   "text \n",
                                   "text \t\t",
                                   "tag S <string id=\"2\">",
                                   "text Files: ",
                                   "tag I %d",
                                   "tag E </string>",
                                   "text \n",
                                   "text \t",
                                   "tag E </stringtable>",
                                   "text \n",
                                   "tag E </resources>",
                                   "text \n",
                                   "end"};
  // Must stop the test when the list is too short, since stepping back 23 places from the end
  // would then leave the vector.
  ASSERT_GE(e.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(e.end() - tail.size(), e.end()), tail);
}

TEST(ParserComponentTest, ABinaryWithoutTextsSendsOnlyStartAndEndAndNoProgress) {
  ParseRun run = Parse(testsupport::Fixture("x86", "forward_no_texts.exe"));
  ASSERT_EQ(run.parse, S_OK);
  EXPECT_EQ(run.events, (std::vector<std::string>{"start", "end"}));
  EXPECT_TRUE(run.progress.empty());
}

// Ten resources give twelve reports: 0 before the first step, one for each tenth up to 100, and
// 100 once more at the end.
TEST(ParserComponentTest, ProgressRisesByTenthsForTenResources) {
  ParseRun run = Parse(testsupport::Fixture("x64", "forward_ten_blocks.exe"));
  ASSERT_EQ(run.parse, S_OK);
  EXPECT_EQ(run.progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
}

// Reads the order of work from the trace, with X for an extraction and D for a display. Six
// resources make one batch of four and one of two, hence XXXXDDDD and then XXDD; working one by
// one would give XDXD instead.
TEST(ParserComponentTest, ResourcesAreExtractedAndDisplayedInBatchesOfFour) {
  // The trace file is named when the process starts (the test suite's
  // environment sets it).
  if (!std::getenv("QUORVANE_TRACE")) GTEST_SKIP() << "QUORVANE_TRACE is not set";
  const std::string before = TraceText();
  ParseRun run = Parse(testsupport::Fixture("x64", "forward_six_blocks.exe"));
  ASSERT_EQ(run.parse, S_OK);
  // Earlier runs may have left lines in the same file, so the text read before this run is cut off
  // by its length. This relies on the file only growing; were it shorter now, substr would throw.
  std::istringstream lines(TraceText().substr(before.size()));
  std::string order;
  for (std::string line; std::getline(lines, line);) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the words further along a line do not count.
    if (line.rfind("Extracting resource", 0) == 0) order += 'X';
    if (line.rfind("Displaying resource", 0) == 0) order += 'D';
  }
  EXPECT_EQ(order, "XXXXDDDDXXDD");
}

TEST(ParserComponentTest, AnImageThatCannotBeOpenedFailsInitialize) {
  ParseRun run = Parse(testsupport::RunFolder() / "missing.exe");
  EXPECT_EQ(run.initialize, E_FAIL);
  // The error information belongs to the thread, so it has to be taken on the thread that called
  // Initialize.
  std::optional<platform::ErrorInfo> info = platform::TakeThreadErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description,
            u"An Error has occured during parsing..!\n Please look at the system event application log for further "
            u"details.");
  EXPECT_EQ(info->source, u"Pelcor.Win32BinaryParser.1");
}

}  // namespace
