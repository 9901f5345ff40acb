// Documents as other tools save them: re-encoded as UTF-16, pretty-printed,
// with the attributes and elements editors add, or with a document type
// line; each merges into the same binary as the document extract wrote.
// And events, which reads a document as it streams it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

testsupport::CommandResult Merge(const std::filesystem::path& doc, const std::filesystem::path& target) {
  return RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " + ShellQuote(target.string()) +
                    " --language 0x407");
}

struct Rewrite {
  const char* name;
  // A shell command from $IN to $OUT.
  const char* command;
  bool needsXmllint;
};

const Rewrite kRewrites[] = {
    {"utf16", "xmllint --encode UTF-16 \"$IN\" > \"$OUT\"", true},
    {"utf16be", "xmllint --encode UTF-16 \"$IN\" | iconv -f UTF-16 -t UTF-16BE | { printf '\\376\\377'; cat; } > \"$OUT\"",
     true},
    {"formatted", "xmllint --format \"$IN\" > \"$OUT\"", true},
    {"formatted-utf16", "xmllint --format --encode UTF-16 \"$IN\" > \"$OUT\"", true},
    // What editors and translation tools add: xml:lang and xml:space, their
    // own attributes and elements (with content), a document type line.
    {"foreign",
     "sed -e 's|<document |<document xml:lang=\"en\" xml:space=\"preserve\" xmlns:n=\"urn:example:notes\" n:by=\"me\" |' "
     "-e 's|<source>|<source xml:lang=\"en-US\">|g' "
     "-e '0,/<segment>/s|<segment>|<n:note n:k=\"1\">a <n:b/> note</n:note><segment n:id=\"7\">|' "
     "-e '0,/<text>/s|<text>|<text n:state=\"final\"><n:mark/>|' "
     "-e '1a <!DOCTYPE document SYSTEM \"document.dtd\">' \"$IN\" > \"$OUT\"",
     false},
};

TEST(DocumentInterchangeTest, RewrittenDocumentsMergeIntoTheSameBinary) {
  const bool haveXmllint = RunCommand("command -v xmllint && command -v iconv").status == 0;
  const std::filesystem::path folder = testsupport::FreshFolder("interchange");
  const auto doc = folder / "dialogs.vqd";
  testsupport::CommandResult r = RunCommand(Program() + " extract " +
                                            ShellQuote(testsupport::Fixture("x86", "dialogs.exe").string()) + " -o " +
                                            ShellQuote(doc.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  r = Merge(doc, folder / "original.exe");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string expected = Read(folder / "original.exe");
  for (const Rewrite& rewrite : kRewrites) {
    SCOPED_TRACE(rewrite.name);
    if (rewrite.needsXmllint && !haveXmllint) {
      std::printf("skipped %s: xmllint or iconv is not installed\n", rewrite.name);
      continue;
    }
    const auto rewritten = folder / (std::string(rewrite.name) + ".vqd");
    r = RunCommand("IN=" + ShellQuote(doc.string()) + " OUT=" + ShellQuote(rewritten.string()) + "; " +
                   rewrite.command);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(Read(rewritten), Read(doc));
    const auto target = folder / (std::string(rewrite.name) + ".exe");
    r = Merge(rewritten, target);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Read(target) == expected);
  }
}

TEST(DocumentInterchangeTest, WhatCouldDefineOrHideContentStaysRefused) {
  const std::filesystem::path folder = testsupport::FreshFolder("interchange-refused");
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const std::string root = "<document xmlns=\"urn:quorvane:document:1\" source=\"a.exe\">";
  const Case cases[] = {
      {"entities", "<!DOCTYPE document [<!ENTITY e \"x\">]>" + root + "</document>", "internal subset"},
      {"two-doctypes", "<!DOCTYPE document><!DOCTYPE document>" + root + "</document>", "DOCTYPE"},
      {"no-namespace-attribute", "<document xmlns=\"urn:quorvane:document:1\" source=\"a.exe\" lang=\"en\"/>",
       "unexpected attribute \"lang\""},
      {"no-namespace-element", root + "<note xmlns=\"\"/></document>", "<note> in no namespace"},
      {"odd-utf16", std::string("\xFF\xFE<\0d", 5), "odd number of bytes"},
      {"lone-surrogate", std::string("\xFF\xFE<\0\x00\xD8", 6), "high surrogate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc = folder / (std::string(c.name) + ".vqd");
    std::ofstream(doc, std::ios::binary) << c.bytes;
    const testsupport::CommandResult r = Merge(doc, folder / "out.exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(doc.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.exe"));
  }
}

// events hands on each event as it is read: those before a fault near the
// end are printed, where a reader that builds the whole document first
// prints none.
TEST(DocumentInterchangeTest, EventsStreamsADocument) {
  const std::filesystem::path folder = testsupport::FreshFolder("events-stream");
  const auto doc = folder / "late-fault.vqd";
  std::ofstream(doc, std::ios::binary) << "<document xmlns=\"urn:quorvane:document:1\" source=\"a.exe\">"
                                          "<text>first</text><segment><source><text>second</text></source></segment>"
                                          "<text>third</document>";
  const testsupport::CommandResult r = RunCommand(Program() + " events " + ShellQuote(doc.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("first"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("second"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("third"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("late-fault.vqd:1:"), std::string::npos) << r.err;
}

}  // namespace
