// `quorvane update`: the translations of a binary's first version carried to
// the document of its next one, by segment identifier and source text.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "exchange/CTranslationCarrier.h"
#include "host/document/DocumentWriter.h"
#include "tests/exchange/ExchangeFixtures.h"

namespace {

using exchangetest::Q;
using exchangetest::Quorvane;

host::SegmentPieces Text(const std::string& text) {
  return {host::DocumentText{std::u16string(text.begin(), text.end())}};
}

std::map<std::string, const host::DocumentSegment*> ById(const host::CBilingualDocument& document) {
  std::map<std::string, const host::DocumentSegment*> segments;
  for (const auto& place : exchange::LocateSegments(document))
    segments[place.id] = &std::get<host::DocumentSegment>(document.events[place.event]);
  return segments;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UpdateTest, CarriesEachTargetByIdentifierAndSourceText) {
  for (const std::string arch : {"x86", "x64"}) {
    SCOPED_TRACE(arch);
    const auto folder = testsupport::FreshFolder("update-" + arch);
    // Every old segment translated as "T:ID" (so that the new document shows
    // where each target came from), but the Cancel button.
    host::CBilingualDocument old =
        host::LoadDocument(exchangetest::ExtractTo(testsupport::Fixture(arch, "update_v1.exe"), folder).string());
    for (const auto& place : exchange::LocateSegments(old))
      if (place.id != "dialog:100:control:2:text")
        std::get<host::DocumentSegment>(old.events[place.event]).target = Text("T:" + place.id);
    old.targetLanguage = 1031;
    const auto oldPath = folder / "old.vqd", newPath = folder / "new.vqd";
    host::SaveDocument(old, oldPath.string());

    const auto result = Quorvane("update " + Q(oldPath) + " " + Q(testsupport::Fixture(arch, "update_v2.exe")) +
                                 " -o " + Q(newPath));
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* line : {"  7 targets taken unchanged\n",
                             "  1 taken from another identifier with the same source text:\n"
                             "    dialog:100:control:102:text (was dialog:100:control:101:text)\n",
                             "  1 taken with a changed source text, marked for review\n", "  2 untranslated\n",
                             "  1 old targets have no place in the new version:\n    menu:200:item:1002:text\n"})
      EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n" << result.err;

    const host::CBilingualDocument updated = host::LoadDocument(newPath.string());
    EXPECT_EQ(updated.targetLanguage, 1031);
    const auto merged = Quorvane("merge " + Q(newPath) + " -o " + Q(folder / "new.exe"));
    EXPECT_EQ(merged.status, 0) << merged.err;
    struct Expected {
      std::string from;  // the old identifier of the target; empty: none
      bool review;
    };
    const std::map<std::string, Expected> expected = {
        {"string:1:text", {"string:1:text", false}},
        {"string:2:text", {"string:2:text", true}},
        {"string:3:text", {"string:3:text", false}},
        {"string:4:text", {"", false}},
        {"dialog:100:caption", {"dialog:100:caption", false}},
        {"dialog:100:control:102:text", {"dialog:100:control:101:text", false}},
        {"dialog:100:control:1:text", {"dialog:100:control:1:text", false}},
        {"dialog:100:control:2:text", {"", false}},
        {"menu:200:item:at-1:text", {"menu:200:item:at-1:text", false}},
        {"menu:200:item:1001:text", {"menu:200:item:1001:text", false}},
        {"menu:200:item:1003:text", {"menu:200:item:1003:text", false}},
    };
    const auto segments = ById(updated);
    EXPECT_EQ(segments.size(), expected.size());
    for (const auto& [id, want] : expected) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(segments.count(id));
      const host::DocumentSegment& segment = *segments.at(id);
      if (want.from.empty())
        EXPECT_FALSE(segment.target);
      else
        EXPECT_EQ(segment.target, Text("T:" + want.from));
      EXPECT_EQ(segment.review, want.review);
    }
    // The review mark is the document's, as stats counts it.
    const auto stats = Quorvane("stats --json " + Q(newPath));
    EXPECT_NE(stats.out.find("\"review\":{\"segments\":1,"), std::string::npos) << stats.out;
  }
}

TEST(UpdateTest, RefusesBadInputNamingItAndLeavesTheOutputAsItWas) {
  const auto folder = testsupport::FreshFolder("update-refused");
  const auto oldDoc = exchangetest::ExtractTo(testsupport::Fixture("x64", "update_v1.exe"), folder);
  const auto notXml = folder / "notes.vqd";
  std::ofstream(notXml) << "not a document\n";
  const std::string v2 = Q(testsupport::Fixture("x64", "update_v2.exe"));
  const std::string three = Q(testsupport::Fixture("x64", "languages_three.exe"));
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {Q(folder / "missing.vqd") + " " + v2, 1, "missing.vqd"},
      {Q(notXml) + " " + v2, 1, "notes.vqd:1:"},
      {Q(oldDoc) + " " + Q(notXml), 1, "notes.vqd is not a Windows PE binary"},
      {Q(oldDoc) + " " + Q(folder / "missing.exe"), 1, "missing.exe"},
      {Q(oldDoc) + " " + three, 1, "--source-language"},
      {Q(oldDoc) + " " + three + " --source-language 0x410", 1, "no resource under the language 1040"},
      {Q(oldDoc), 2, "NEW-BINARY"},
      {Q(oldDoc) + " " + v2 + " --source-language German", 2, "not 'German'"},
  };
  const auto output = folder / "out.vqd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::ofstream(output) << "before\n";
    const auto result = Quorvane("update " + c.arguments + " -o " + Q(output));
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(ReadText(output), "before\n");
  }
}

TEST(UpdateTest, TakesTheChosenLanguageOfAMultilingualBinary) {
  const auto folder = testsupport::FreshFolder("update-language");
  const auto binary = testsupport::Fixture("x64", "languages_three.exe");
  const auto oldDoc = folder / "old.vqd", newDoc = folder / "new.vqd";
  ASSERT_EQ(Quorvane("extract " + Q(binary) + " --source-language 1033 -o " + Q(oldDoc)).status, 0);
  const auto result = Quorvane("update " + Q(oldDoc) + " " + Q(binary) + " --source-language 1031 -o " + Q(newDoc));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(host::LoadDocument(newDoc.string()).sourceLanguage, 1031);
}

}  // namespace
