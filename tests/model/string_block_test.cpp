// String table blocks: the binary block read into entries, each string
// split into label pieces, the block's markup events, and damaged blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/ComObject.h"
#include "frame/Components.h"
#include "frame/Exceptions.h"
#include "frame/FilterInterfaces.h"
#include "image/CResourceParserImpl.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/strings/CStringBlockCommand.h"
#include "model/strings/CStringBlockResource.h"
#include "platform/CodePages.h"
#include "tests/support/DescribePieces.h"
#include "tests/support/TestEnvironment.h"

namespace {

using model::CStringBlockCommand;
using model::CStringBlockResource;

// Converts to UTF-8 so that recorded events are plain std::string values and can be compared with
// narrow literals.
std::string Utf8(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}

// One row of the table below: the test's name, the string handed to MakeEntry, and the pieces it
// must be split into, joined with '|'.
struct EntryCase {
  const char* name;
  std::u16string text;
  std::string expected;  // the pieces between the string's start and end tags
};

class MakeEntryTest : public ::testing::TestWithParam<EntryCase> {};

// The id is passed straight to MakeEntry, so no block number takes part. The same 7 must come back
// both in entry->id and in the start tag's text.
TEST_P(MakeEntryTest, GivesThePieces) {
  const EntryCase& c = GetParam();
  auto entry = CStringBlockCommand::MakeEntry(c.text, 7);
  // Has to be an ASSERT, because the lines below dereference the optional.
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->id, 7);
  const std::string tags = "S<string id=\"7\">";
  // The bar before the expected pieces is left out when there are none, so an empty expectation
  // would read as the start tag, one bar and the end tag.
  EXPECT_EQ(testsupport::DescribePieces(entry->pieces),
            tags + (c.expected.empty() ? "" : "|" + c.expected) + "|E</string>");
}

// The name of each row becomes the suffix of its test, so names must be unique and hold only
// letters, digits and underscores, as GoogleTest requires. The row with a zero unit passes
// explicit lengths (3 units in, 6 bytes out), since a string built from a bare literal would stop
// at the zero.
INSTANTIATE_TEST_SUITE_P(
    Strings, MakeEntryTest,
    ::testing::Values(EntryCase{"PlainText", u"Ready", "T[Ready]"},
                      EntryCase{"LineFeedBetweenTexts", u"Line one\nLine two", "T[Line one]|I\\n|T[Line two]"},
                      // The appended space becomes an empty last text record: no piece.
                      EntryCase{"EndsInPlaceholder", u"Files: %d", "T[Files: ]|I%d"},
                      EntryCase{"OnlyAPlaceholder", u"%s", "I%s"}, EntryCase{"OnlyAnEscape", u"\n", "I\\n"},
                      EntryCase{"DoublePercentIsATag", u"100%% done", "T[100]|I%%|T[ done]"},
                      EntryCase{"LonePercentIsText", u"Zoom: 100%", "T[Zoom: 100%]"},
                      EntryCase{"PlaceholderInside", u"a %d b", "T[a ]|I%d|T[ b]"},
                      EntryCase{"DoubleAmpersandIsATag", u"Save &&As", "T[Save ]|I&&|T[As]"},
                      EntryCase{"LoneAmpersandIsText", u"Tom & Jerry", "T[Tom & Jerry]"},
                      // Pairs are taken left to right: an odd run keeps its last one.
                      EntryCase{"OddRunsKeepTheirLastUnit", u"a &&& b %%%!", "T[a ]|I&&|T[& b ]|I%%|T[%!]"},
                      EntryCase{"BackslashesStayText", u"C:\\new\\dir", "T[C:\\new\\dir]"},
                      // A backslash before a line feed: the backslash is text and the line
                      // feed keeps its escape tag, so neither is lost on the way back.
                      EntryCase{"BackslashBeforeLineFeed", u"Path\\\n", "T[Path\\]|I\\n"},
                      EntryCase{"TabIsText", u"Tab\there", "T[Tab\there]"},
                      EntryCase{"TrailingSpaceKept", u"end ", "T[end ]"},
                      EntryCase{"ZeroUnitKept", std::u16string(u"a\0b", 3), std::string("T[a\0b]", 6)},
                      EntryCase{"AngleBrackets", u"<b>x</b>", "T[<b>x</b>]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty means no entry rather than an entry with two bare tags. That is why the blocks below have
// fewer entries than strings.
TEST(StringBlockEntry, EmptyStringHasNoEntry) {
  EXPECT_FALSE(CStringBlockCommand::MakeEntry(u"", 3).has_value());
}

// Block data from (length, text) pairs; `length` may claim more than given.
std::vector<std::uint8_t> BlockBytes(const std::vector<std::pair<std::uint16_t, std::u16string>>& strings) {
  // Each string is a 16-bit count of UTF-16 units, low byte first, followed by the units in the
  // same byte order, with no terminator. For example {1, u"a"} gives 01 00 61 00, and an empty
  // string is just 00 00. The count is written as given and never checked against the text, which
  // lets the tests build damaged blocks.
  std::vector<std::uint8_t> bytes;
  for (const auto& [length, text] : strings) {
    bytes.push_back(static_cast<std::uint8_t>(length & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(length >> 8));
    for (char16_t c : text) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xff));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return bytes;
}

// Ids alone show which strings got an entry, because empty ones leave gaps in the sequence.
std::vector<std::int32_t> Ids(const CStringBlockResource& block) {
  std::vector<std::int32_t> ids;
  for (const auto& entry : block.entries) ids.push_back(entry.id);
  return ids;
}

// An id is (block number - 1) * 16 plus the string's position in the block. The empty middle
// string uses up position 1 without giving an entry, so block "3" yields 2 * 16 + 0 = 32 and 2 *
// 16 + 2 = 34.
TEST(StringBlockExecute, IdentifiersFollowTheBlockNumber) {
  struct Case {
    std::string identifierText;
    std::vector<std::int32_t> ids;
  };
  // "4096" gives 4095 * 16 = 65520, close to the top of the 16-bit range. "NAMED" is not a number
  // and gives the ids that number 0 would: -1 * 16 = -16, then -14.
  const std::vector<Case> cases = {{"1", {0, 2}}, {"3", {32, 34}}, {"4096", {65520, 65522}}, {"NAMED", {-16, -14}}};
  const auto bytes = BlockBytes({{1, u"a"}, {0, u""}, {1, u"b"}});
  for (const Case& c : cases) {
    CStringBlockResource block;
    block.identifierText = c.identifierText;
    CStringBlockCommand().Execute(bytes, block);
    EXPECT_EQ(Ids(block), c.ids) << c.identifierText;
    // Stops the test before entries[1] is read from a list that is too short.
    ASSERT_EQ(block.entries.size(), 2u);
    EXPECT_EQ(testsupport::DescribePieces(block.entries[1].pieces),
              "S<string id=\"" + std::to_string(c.ids[1]) + "\">|T[b]|E</string>");
  }
}

// The length may reach the last unit of the data but not go past it. The leading empty string
// moves the tested one to position 1, hence the single id 1.
TEST(StringBlockExecute, LastLengthAtTheLimitIsReadOneUnitMoreIsCorrupted) {
  CStringBlockResource block;
  block.identifierText = "1";
  EXPECT_NO_THROW(CStringBlockCommand().Execute(BlockBytes({{0, u""}, {2, u"ab"}}), block));
  EXPECT_EQ(Ids(block), (std::vector<std::int32_t>{1}));

  // Two kinds of damage: a length of 3 with only two units behind it, and a lone byte after the
  // empty string, which is half of a length field.
  for (const auto& bytes : {BlockBytes({{0, u""}, {3, u"ab"}}), std::vector<std::uint8_t>{0, 0, 1}}) {
    CStringBlockResource damaged;
    damaged.identifierText = "1";
    // Written out instead of using EXPECT_THROW because the exception's message is checked too.
    try {
      CStringBlockCommand().Execute(bytes, damaged);
      ADD_FAILURE() << "a string past the end was accepted";
    } catch (const frame::CParserException& e) {
      EXPECT_EQ(e.Message(), frame::kCorruptedDocumentMessage);
    }
    // The string before the damage is empty and has no entry of its own, so an entry found here
    // could only have come from the damaged tail.
    EXPECT_TRUE(damaged.entries.empty());
  }
}

// No bytes at all is a valid block with no strings, not a corrupted one.
TEST(StringBlockExecute, EmptyDataGivesNoEntries) {
  CStringBlockResource block;
  block.identifierText = "1";
  CStringBlockCommand().Execute({}, block);
  EXPECT_TRUE(block.entries.empty());
}

// The string blocks of a fixture, read with their data.
struct FixtureBlock {
  std::string identifierText;
  std::vector<std::uint8_t> data;
};

// Takes the string blocks through the parser in its required order: settings, enumeration, then
// for each resource GetResourceBuffer before ResourceData. The bytes are copied out, so what is
// returned does not depend on the local parser or on the next buffer read.
std::vector<FixtureBlock> FixtureBlocks(const std::string& arch, const std::string& name) {
  image::CResourceParserImpl parser;
  const auto path = testsupport::Fixture(arch, name);
  // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros work only in functions returning
  // void. The callers assert on the number of blocks instead.
  EXPECT_EQ(parser.InitialiseParserSettings(platform::CodePages::FromUtf8(path.string())), frame::S_OK);
  parser.EnumerateResources();
  std::vector<FixtureBlock> blocks;
  for (const auto& entry : parser.Resources()) {
    if (entry->Kind() != model::ResourceKind::StringTable) continue;
    EXPECT_EQ(parser.GetResourceBuffer(*entry), 0);
    const auto data = parser.ResourceData();
    blocks.push_back({entry->identifierText, std::vector<std::uint8_t>(data.begin(), data.end())});
  }
  return blocks;
}

// Entries of both blocks go into one list, so the order of the blocks is checked along with their
// contents. Ids 0 and 5 come from the first block, 16 to 21 from the second, and both
// architectures must give the same list.
TEST(StringBlockExecute, ReadsTheFixtureBlocks) {
  for (const char* arch : {"x86", "x64"}) {
    const auto blocks = FixtureBlocks(arch, "strings_block_cases.exe");
    ASSERT_EQ(blocks.size(), 2u) << arch;
    std::vector<std::string> described;
    for (const FixtureBlock& fixture : blocks) {
      CStringBlockResource block;
      block.identifierText = fixture.identifierText;
      CStringBlockCommand().Execute(fixture.data, block);
      for (const auto& entry : block.entries) described.push_back(testsupport::DescribePieces(entry.pieces));
    }
    const std::vector<std::string> expected = {
        "S<string id=\"0\">|T[First]|E</string>",
        "S<string id=\"5\">|T[Line one]|I\\n|T[Line two]|E</string>",
        "S<string id=\"16\">|T[Files: ]|I%d|E</string>",
        "S<string id=\"17\">|T[100]|I%%|T[ done]|E</string>",
        "S<string id=\"18\">|I%s|E</string>",
        "S<string id=\"19\">|T[C:\\new\\dir]|E</string>",
        "S<string id=\"20\">|T[Save ]|I&&|T[As]|E</string>",
        "S<string id=\"21\">|T[Path\\]|I\\n|E</string>",
    };
    EXPECT_EQ(described, expected) << arch;
  }
}

// Every cut of a block either falls between two strings, and gives the
// entries of the strings before it, or inside one, and is corrupted.
TEST(StringBlockExecute, EveryTruncationIsReadOrRefused) {
  const auto blocks = FixtureBlocks("x64", "strings_block_cases.exe");
  ASSERT_FALSE(blocks.empty());
  for (const FixtureBlock& fixture : blocks) {
    CStringBlockResource whole;
    whole.identifierText = fixture.identifierText;
    CStringBlockCommand().Execute(fixture.data, whole);

    // Where each string ends, and how many entries lie before that end.
    std::vector<std::pair<std::size_t, std::size_t>> boundaries = {{0, 0}};
    std::size_t entriesBefore = 0;
    // Walks the lengths independently of the code under test, to know where a cut is allowed. In
    // the first block "First" takes 2 + 2 * 5 = 12 bytes, so the first boundary after the start is
    // {12, 1}. The empty string behind it adds {14, 1}: a cut at 12 or 14 gives one entry, a cut
    // at 13 splits a length field.
    for (std::size_t at = 0; at + 2 <= fixture.data.size();) {
      const std::size_t length = fixture.data[at] | (fixture.data[at + 1] << 8);
      at += 2 + 2 * length;
      // An empty string moves the boundary on but leaves the entry count as it was.
      if (length != 0) ++entriesBefore;
      boundaries.push_back({at, entriesBefore});
    }

    // The uncut block is left out, as it was already read into `whole`. Cut 0 matches the {0, 0}
    // boundary and so must be read as an empty block.
    for (std::size_t cut = 0; cut < fixture.data.size(); ++cut) {
      const std::vector<std::uint8_t> truncated(fixture.data.begin(), fixture.data.begin() + cut);
      CStringBlockResource block;
      block.identifierText = fixture.identifierText;
      const auto boundary =
          std::find_if(boundaries.begin(), boundaries.end(), [cut](const auto& b) { return b.first == cut; });
      // The writer's deferred reading refuses exactly the same data.
      CStringBlockResource deferred;
      deferred.identifierText = fixture.identifierText;
      if (boundary == boundaries.end()) {
        EXPECT_THROW(CStringBlockCommand().Execute(truncated, block), frame::CParserException) << "cut " << cut;
        // The deferred reading must throw here, while the data is being taken in, and not later
        // when EnsureEntries makes the entries.
        EXPECT_THROW(CStringBlockCommand::ExecuteDeferred(truncated, deferred), frame::CParserException)
            << "cut " << cut;
        continue;
      }
      ASSERT_NO_THROW(CStringBlockCommand().Execute(truncated, block)) << "cut " << cut;
      ASSERT_NO_THROW(CStringBlockCommand::ExecuteDeferred(truncated, deferred)) << "cut " << cut;
      // ExecuteDeferred leaves `entries` empty, so they have to be made before the ids can be
      // compared.
      deferred.EnsureEntries();
      EXPECT_EQ(Ids(deferred), Ids(block)) << "cut " << cut;
      // The loop below indexes both lists by the same i. This count keeps it within `whole`, whose
      // first entries are the ones a truncated block must reproduce.
      ASSERT_EQ(block.entries.size(), boundary->second) << "cut " << cut;
      for (std::size_t i = 0; i < block.entries.size(); ++i)
        EXPECT_EQ(testsupport::DescribePieces(block.entries[i].pieces),
                  testsupport::DescribePieces(whole.entries[i].pieces));
    }
  }
}

// The writer's source blocks make their entries when first needed and let
// their pieces go once verified; the copy takes them back only when the
// translation lacks some strings.
TEST(StringBlockDeferred, EntriesAreMadeOnDemandAndMadeAgainForAShortTranslation) {
  // Gives three entries with ids 0, 2 and 3. Among them are text around a placeholder, a lone
  // ampersand, a closing line feed and plain text, so the texts and tags made on demand are
  // compared over several shapes.
  const auto bytes = BlockBytes({{7, u"a %s b "}, {0, u""}, {3, u"&b\n"}, {1, u"c"}});
  auto deferredBlock = [&] {
    CStringBlockResource block;
    block.identifierText = "1";
    CStringBlockCommand::ExecuteDeferred(bytes, block);
    return block;
  };
  // The same bytes read at once serve as the reference for what the deferred block must produce at
  // each stage.
  CStringBlockResource whole;
  whole.identifierText = "1";
  CStringBlockCommand().Execute(bytes, whole);
  auto describe = [](const CStringBlockResource& block) {
    std::vector<std::string> texts;
    for (const auto& entry : block.entries) texts.push_back(testsupport::DescribePieces(entry.pieces));
    return texts;
  };

  CStringBlockResource block = deferredBlock();
  EXPECT_TRUE(block.entries.empty());
  // The tags alone, for the verifier's visit: the same tags in the same order.
  block.EnsureTags();
  // Drops the text pieces from a description and joins the rest again: S<string id="0">|T[a
  // ]|I%s|T[ b ]|E</string> becomes S<string id="0">|I%s|E</string>. It splits at every '|', so
  // the strings of this test must not contain that character.
  auto tagsOf = [](const std::vector<std::string>& described) {
    std::vector<std::string> tags;
    for (const std::string& pieces : described) {
      std::string kept;
      std::size_t at = 0;
      while (at <= pieces.size()) {
        // For the last piece find returns npos, which min turns into the end of the string. `at`
        // then becomes size + 1 and the loop ends.
        const std::size_t bar = std::min(pieces.find('|', at), pieces.size());
        const std::string piece = pieces.substr(at, bar - at);
        if (!piece.starts_with("T[")) kept += (kept.empty() ? "" : "|") + piece;
        at = bar + 1;
      }
      tags.push_back(kept);
    }
    return tags;
  };
  EXPECT_EQ(describe(block), tagsOf(describe(whole)));
  // Called on entries that hold only tags: the texts must be filled in, not taken as already made.
  block.EnsureEntries();
  EXPECT_EQ(describe(block), describe(whole));
  // Releasing empties the pieces but keeps the entries and their ids, so the block still knows
  // which strings it has.
  block.ReleaseEntries();
  EXPECT_EQ(Ids(block), Ids(whole));
  EXPECT_TRUE(std::all_of(block.entries.begin(), block.entries.end(), [](const auto& e) { return e.pieces.empty(); }));

  // A translation of every string: each entry takes its pieces.
  CStringBlockResource translated;
  translated.identifierText = "1";
  CStringBlockCommand().Execute(BlockBytes({{1, u"x"}, {0, u""}, {1, u"y"}, {1, u"z"}}), translated);
  // Described before the copy, so the expectation does not rest on what CopyTranslation leaves
  // behind in `translated`.
  const std::vector<std::string> translatedPieces = describe(translated);
  block.CopyTranslation(translated);
  EXPECT_EQ(describe(block), translatedPieces);
  block.ReleaseEntries();  // translated pieces are never let go
  EXPECT_EQ(describe(block), translatedPieces);

  // A translation of the first string only: the others are the source's.
  CStringBlockResource shortBlock = deferredBlock();
  // Made and then released, so the block holds ids without pieces when the copy needs the source's
  // texts for ids 2 and 3.
  shortBlock.EnsureEntries();
  shortBlock.ReleaseEntries();
  // Builds a fresh block on each call, because a translation already used for one copy is not
  // reused for another.
  auto firstOnly = [] {
    CStringBlockResource first;
    first.identifierText = "1";
    CStringBlockCommand().Execute(BlockBytes({{1, u"x"}}), first);
    return first;
  };
  // Entry 0 comes from the translation, entries 1 and 2 from the source. These are positions in
  // the entry list; their ids are 2 and 3.
  const std::vector<std::string> expected = {describe(firstOnly())[0], describe(whole)[1], describe(whole)[2]};
  CStringBlockResource first = firstOnly();
  shortBlock.CopyTranslation(first);
  EXPECT_EQ(describe(shortBlock), expected);

  // A block whose entries were never made is made before the copy.
  CStringBlockResource untouched = deferredBlock();
  CStringBlockResource again = firstOnly();
  untouched.CopyTranslation(again);
  EXPECT_EQ(describe(untouched), expected);
}

// The bytes form a valid block, so the exception can only be due to the model. The local type
// overrides just enough to be created and reports itself as a menu.
TEST(StringBlockExecute, RefusesAModelOfAnotherKind) {
  struct NotAStringBlock final : model::CResource {
    model::ResourceKind Kind() const override { return model::ResourceKind::Menu; }
    std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override { return nullptr; }
    std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override { return nullptr; }
    void LoadFromMarkup(markup::LabelPieceList&) override {}
  } other;
  EXPECT_THROW(CStringBlockCommand().Execute(BlockBytes({{1, u"a"}}), other), frame::CParserException);
}

TEST(StringBlockResource, GroupTags) {
  CStringBlockResource block;
  EXPECT_EQ(testsupport::DescribePieces({block.GroupStartTag(), block.GroupEndTag()}),
            "S<stringtable>|E</stringtable>");
  EXPECT_EQ(block.GroupStartTag()->name, u"stringtable");
}

// A sink that records every event as one line.
class Recorder final : public frame::ComObject<frame::IEvents> {
 public:
  frame::HRESULT Property(frame::IProperty*) override { return Add("property"); }
  frame::HRESULT StartOfInput(frame::IDocumentInformation*) override { return Add("start"); }
  frame::HRESULT EndOfInput() override { return Add("end"); }
  frame::HRESULT BeginSegment(frame::ISegment*) override { return Add("segment"); }
  frame::HRESULT EndSegment() override { return Add("/segment"); }
  frame::HRESULT Text(frame::IText* text) override {
    std::u16string value;
    text->get_Text(&value);
    return Add("text " + Utf8(value));
  }
  // Inline is tested first, then start, then end, and "- " marks a tag with none of the flags set.
  // The flags start at 0, so a getter that writes nothing counts as not set.
  frame::HRESULT Tag(frame::ITag* tag) override {
    std::u16string text;
    std::int32_t isInline = 0, start = 0, end = 0;
    tag->get_Text(&text);
    tag->get_IsInline(&isInline);
    tag->get_IsStartTag(&start);
    tag->get_IsEndTag(&end);
    return Add(std::string("tag ") + (isInline ? "I " : start ? "S " : end ? "E " : "- ") + Utf8(text));
  }
  std::vector<std::string> events;

 private:
  // Answers S_OK to every event, so the sink never gives the visitor a reason to stop early.
  frame::HRESULT Add(std::string event) {
    events.push_back(std::move(event));
    return frame::S_OK;
  }
};

// The document state is shared, so it is reset with the number of blocks before the visitor is
// built. The sink stays referenced by the ComPtr for the whole visit, and the events are copied
// out before it is released.
std::vector<std::string> VisitBlocks(std::vector<CStringBlockResource*> blocks) {
  frame::ComPtr<Recorder> sink = frame::MakeObject<Recorder>();
  const frame::ComponentInfo& parser = frame::kComponents[0];
  markup::CDocumentState::Instance().Reset(static_cast<std::int32_t>(blocks.size()));
  markup::COutputVisitor visitor(sink.Get(), parser, parser.dualInterface);
  for (CStringBlockResource* block : blocks) block->Accept(visitor);
  return sink->events;
}

// The empty string at position 0 produces no line, so the first id is 1. Line breaks and tabs
// arrive as text events of their own, one tab before the group and two before each string. A
// single block brings both the opening and the closing <resources> tag.
TEST(StringBlockOutput, OneLinePerEntryInsideTheGroup) {
  CStringBlockResource block;
  block.identifierText = "1";
  CStringBlockCommand().Execute(BlockBytes({{0, u""}, {5, u"Ready"}, {9, u"Files: %d"}}), block);
  const std::vector<std::string> expected = {
      "tag S <resources>",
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
  };
  EXPECT_EQ(VisitBlocks({&block}), expected);
}

// Not even the <resources> and <stringtable> tags may appear when every string of the only block
// is empty.
TEST(StringBlockOutput, BlockWithoutStringsEmitsNothing) {
  CStringBlockResource empty;
  empty.identifierText = "2";
  CStringBlockCommand().Execute(BlockBytes({{0, u""}, {0, u""}}), empty);
  EXPECT_TRUE(VisitBlocks({&empty}).empty());
}

}  // namespace
