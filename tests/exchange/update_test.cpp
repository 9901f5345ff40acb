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

// Widens byte by byte into a single text piece, which is right for ASCII only. A "%s" given here
// stays text and does not become a placeholder tag.
host::SegmentPieces Text(const std::string& text) {
  return {host::DocumentText{std::u16string(text.begin(), text.end())}};
}

// The pointers refer into `document.events`, so the document must outlive the map and its events
// must not be changed meanwhile. Should two segments share an identifier, the last one wins and
// the map has fewer entries than the document has segments.
std::map<std::string, const host::DocumentSegment*> ById(const host::CBilingualDocument& document) {
  std::map<std::string, const host::DocumentSegment*> segments;
  for (const auto& place : exchange::LocateSegments(document))
    segments[place.id] = &std::get<host::DocumentSegment>(document.events[place.event]);
  return segments;
}

// Gives an empty string for a file that cannot be opened, so an output that was deleted fails a
// comparison with its old content too.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the whole path for both architectures: extract the first version, fill in targets, save,
// update against the second version, then check the report, the new document, and what merge,
// stats and verify make of it.
TEST(UpdateTest, CarriesEachTargetByIdentifierAndSourceText) {
  for (const std::string arch : {"x86", "x64"}) {
    SCOPED_TRACE(arch);
    const auto folder = testsupport::FreshFolder("update-" + arch);
    // Every old segment translated as "T:ID" (so that the new document shows
    // where each target came from), but the Cancel button.
    host::CBilingualDocument old =
        host::LoadDocument(exchangetest::ExtractTo(testsupport::Fixture(arch, "update_v1.exe"), folder).string());
    // The identifier inside each target is what lets the table below tell a target that stayed in
    // place from one that moved. The Cancel button is left without a target, to show that an
    // identifier and source found again still count as untranslated.
    for (const auto& place : exchange::LocateSegments(old))
      if (place.id != "dialog:100:control:2:text")
        std::get<host::DocumentSegment>(old.events[place.event]).target = Text("T:" + place.id);
    // The target language (1031) is set on the old document only; the check after loading the new
    // one shows that update carries it over.
    old.targetLanguage = 1031;
    const auto oldPath = folder / "old.vqd", newPath = folder / "new.vqd";
    host::SaveDocument(old, oldPath.string());

    const auto result =
        Quorvane("update " + Q(oldPath) + " " + Q(testsupport::Fixture(arch, "update_v2.exe")) + " -o " + Q(newPath));
    ASSERT_EQ(result.status, 0) << result.err;
    // The counts add up to the table below: 7 unchanged + 1 moved + 1 changed + 2 untranslated =
    // 11 segments of the new version. The old target without a place is not among them, as it
    // belongs to no new segment. Each text is searched for separately, so the order of the report
    // is not checked.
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
    // The whole content of the new document. Control 102 holds the one target that came from
    // another identifier, string 2 the one with a changed source; string 4 and control 2 have
    // none.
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
    // Together with the lookup of each identifier below, the equal size rules out a segment that
    // the table does not name.
    EXPECT_EQ(segments.size(), expected.size());
    for (const auto& [id, want] : expected) {
      SCOPED_TRACE(id);
      // Has to be an assertion that stops the test, as `at` in the next line throws for an unknown
      // identifier.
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
    // Only string 2 carries the mark, hence one segment.
    EXPECT_NE(stats.out.find("\"review\":{\"segments\":1,"), std::string::npos) << stats.out;
    // verify reports it as a warning on the segment; it does not make the
    // verification incomplete.
    const auto verified = Quorvane("verify " + Q(newPath));
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    const std::string review = "warning: The translation is marked for review";
    EXPECT_NE(verified.out.find(review), std::string::npos) << verified.out;
    // The first and the last occurrence are at the same position only if the warning appears
    // exactly once.
    EXPECT_EQ(verified.out.find(review), verified.out.rfind(review)) << verified.out;
  }
}

// Each case runs update on an output file that already has content, and expects a status, a
// message that names the culprit, and the content untouched.
TEST(UpdateTest, RefusesBadInputNamingItAndLeavesTheOutputAsItWas) {
  const auto folder = testsupport::FreshFolder("update-refused");
  const auto oldDoc = exchangetest::ExtractTo(testsupport::Fixture("x64", "update_v1.exe"), folder);
  const auto notXml = folder / "notes.vqd";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // tool reads it. The same holds for the output file in the loop below.
  std::ofstream(notXml) << "not a document\n";
  const std::string v2 = Q(testsupport::Fixture("x64", "update_v2.exe"));
  const std::string three = Q(testsupport::Fixture("x64", "languages_three.exe"));
  struct Case {
    std::string arguments;
    // 1 where an input or the language chosen from it is refused, 2 where the command line itself
    // is wrong: an operand left out, or a language that is not a number.
    int status;
    // A part of the error output. Languages are printed in decimal there: 0x410 is 4 * 256 + 16 =
    // 1040.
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
    // Written anew for each case, so that one case which spoils the output does not make the later
    // ones fail as well.
    std::ofstream(output) << "before\n";
    const auto result = Quorvane("update " + c.arguments + " -o " + Q(output));
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(ReadText(output), "before\n");
  }
}

// The same binary serves as old and new version: the old document is extracted from language 1033
// and the update asks for 1031, so the source language of the result can only come from the
// option.
TEST(UpdateTest, TakesTheChosenLanguageOfAMultilingualBinary) {
  const auto folder = testsupport::FreshFolder("update-language");
  const auto binary = testsupport::Fixture("x64", "languages_three.exe");
  const auto oldDoc = folder / "old.vqd", newDoc = folder / "new.vqd";
  // The binary holds several languages, so extraction names the one it wants; update refuses this
  // same fixture when no language is given.
  ASSERT_EQ(Quorvane("extract " + Q(binary) + " --source-language 1033 -o " + Q(oldDoc)).status, 0);
  const auto result = Quorvane("update " + Q(oldDoc) + " " + Q(binary) + " --source-language 1031 -o " + Q(newDoc));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(host::LoadDocument(newDoc.string()).sourceLanguage, 1031);
}

// A string table of strings {id, source}, each with its target when given.
struct TableString {
  // Goes into the `id` attribute of the string's tag, the only thing that sets apart two strings
  // with the same source.
  int id;
  host::SegmentPieces source;
  // Absent means untranslated, which is not the same as a target with no pieces. The defaults here
  // let a new, untranslated string be written as {id, source}.
  std::optional<host::SegmentPieces> target = std::nullopt;
  bool review = false;
};

// Builds the event list by hand, so that the carrier can be tested without a binary or a file.
// Each string takes three events after the opening table tag: start tag, segment, end tag. The
// segments therefore stand at events 2, 5, 8 and so on.
host::CBilingualDocument StringTable(const std::vector<TableString>& strings) {
  auto tag = [](host::DocumentTagKind kind, const std::string& name, const std::string& text) {
    return host::DocumentTag{kind, std::u16string(name.begin(), name.end()), std::u16string(text.begin(), text.end())};
  };
  host::CBilingualDocument document;
  document.events.push_back(tag(host::DocumentTagKind::kStart, "stringtable", "<stringtable>"));
  for (const TableString& s : strings) {
    document.events.push_back(
        tag(host::DocumentTagKind::kStart, "string", "<string id=\"" + std::to_string(s.id) + "\">"));
    document.events.push_back(host::DocumentSegment{s.source, s.target, s.review});
    document.events.push_back(tag(host::DocumentTagKind::kEnd, "string", "</string>"));
  }
  document.events.push_back(tag(host::DocumentTagKind::kEnd, "stringtable", "</stringtable>"));
  return document;
}

// Calls the carrier directly. Every case has a new document with just string 1, and varies what
// the old document held.
TEST(TranslationCarrierTest, ComparesSourcesPieceByPieceAndPrefersTheSameSource) {
  // The same characters as the plain text "Zoom %s", but in two pieces, text and inline tag.
  // Joined into one string the two would be equal; compared piece by piece they differ, so the
  // first case expects the target to come with a review mark.
  const host::SegmentPieces placeholder = {host::DocumentText{u"Zoom "},
                                           host::DocumentTag{host::DocumentTagKind::kInline, u"%s", u"%s"}};
  // In the third case string 1 has changed from "Open" to "Save", while the old string 2 was
  // already "Save". The equal source outranks the equal identifier: the result is T2 without a
  // mark, counted as moved, and T1 is not used.
  struct Case {
    const char* name;
    std::vector<TableString> old;
    host::SegmentPieces now;  // the new source of string 1
    std::optional<host::SegmentPieces> target;
    // The mark on the segment, which is not the same as `marked`: a mark taken over from the old
    // document leaves the segment counted as unchanged and `marked` at 0.
    bool review;
    std::size_t unchanged, moved, marked;
  } cases[] = {
      {"the same text, but a placeholder as text",
       {{1, Text("Zoom %s"), Text("T1")}},
       placeholder,
       Text("T1"),
       true,
       0,
       0,
       1},
      {"the same pieces", {{1, placeholder, Text("T1")}}, placeholder, Text("T1"), false, 1, 0, 0},
      {"the source of another string beats the changed one",
       {{1, Text("Open"), Text("T1")}, {2, Text("Save"), Text("T2")}},
       Text("Save"),
       Text("T2"),
       false,
       0,
       1,
       0},
      {"an old review mark stays", {{1, Text("Open"), Text("T1"), true}}, Text("Open"), Text("T1"), true, 1, 0, 0},
      {"an old segment without a target gives none", {{1, Text("Open")}}, Text("Open"), std::nullopt, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::CBilingualDocument old = StringTable(c.old);
    host::CBilingualDocument document = StringTable({{1, c.now}});
    // `Carry` fills in the targets and marks in the document passed to it; the return value is
    // only the report.
    const exchange::CarryReport report = exchange::CTranslationCarrier(old).Carry(document);
    // Event 2 is the only segment, after the start tags of the table and of the string.
    const auto& segment = std::get<host::DocumentSegment>(document.events[2]);
    EXPECT_EQ(segment.target, c.target);
    EXPECT_EQ(segment.review, c.review);
    EXPECT_EQ(report.unchanged, c.unchanged);
    EXPECT_EQ(report.moved.size(), c.moved);
    EXPECT_EQ(report.review, c.marked);
    // With a single new segment the count is 1 exactly when no target is expected.
    EXPECT_EQ(report.untranslated, c.target ? 0u : 1u);
  }
}

}  // namespace
