// `quorvane events --interactive`: what the next sink of a chain with the
// interactive parser receives, from binaries and from documents.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

// The parser already names its tags canonically and sends single sequences
// as inline pieces, so for a binary the chain changes nothing.
TEST(EventsInteractiveTest, TheParsersEventsOfEveryFixtureGoThroughUnchanged) {
  for (const auto& item : std::filesystem::directory_iterator(testsupport::Fixture("x64", ""))) {
    if (item.path().extension() != ".exe") continue;
    SCOPED_TRACE(item.path().string());
    testsupport::CommandResult plain = RunCommand(Program() + " events " + ShellQuote(item.path().string()));
    testsupport::CommandResult chained =
        RunCommand(Program() + " events --interactive " + ShellQuote(item.path().string()));
    ASSERT_EQ(chained.status, 0) << chained.err;
    EXPECT_EQ(chained.out, plain.out);
  }
}

TEST(EventsInteractiveTest, ADocumentsInlinePiecesAreSplitAndSeparatorsLoseTheirStartFlag) {
  std::filesystem::path doc = testsupport::FreshFolder("interactive") / "hand.vqd";
  std::ofstream(doc) << R"(<?xml version="1.0" encoding="UTF-8"?>
<document xmlns="urn:quorvane:document:1" source="/x/app.exe">
<tag kind="start" name="x">&lt;separator/&gt;</tag>
<tag kind="start" name="x">&lt;string id="1"&gt;</tag>
<segment><source><text>Page </text><tag kind="inline" name="%1+%2">%1+%2</tag></source></segment>
<tag kind="end" name="x">&lt;/string&gt;</tag>
</document>
)";
  testsupport::CommandResult r = RunCommand(Program() + " events --interactive " + ShellQuote(doc.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "{\"event\":\"StartOfInput\"}\n"
      "{\"event\":\"Tag\",\"text\":\"<separator/>\",\"name\":\"separator\",\"start\":0,\"end\":0,\"inline\":0}\n"
      "{\"event\":\"Tag\",\"text\":\"<string id=\\\"1\\\">\",\"name\":\"string\",\"start\":1,\"end\":0,\"inline\":0}\n"
      "{\"event\":\"BeginSegment\"}\n"
      "{\"event\":\"Text\",\"text\":\"Page \"}\n"
      "{\"event\":\"Tag\",\"text\":\"%1\",\"name\":\"%1\",\"start\":0,\"end\":0,\"inline\":1}\n"
      "{\"event\":\"Tag\",\"text\":\"+\",\"name\":\"+\",\"start\":0,\"end\":0,\"inline\":1}\n"
      "{\"event\":\"Tag\",\"text\":\"%2\",\"name\":\"%2\",\"start\":0,\"end\":0,\"inline\":1}\n"
      "{\"event\":\"EndSegment\"}\n"
      "{\"event\":\"Tag\",\"text\":\"</string>\",\"name\":\"string\",\"start\":0,\"end\":1,\"inline\":0}\n"
      "{\"event\":\"EndOfInput\"}\n");
}

}  // namespace
