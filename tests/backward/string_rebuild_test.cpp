// String table blocks on the way back: taking each block's strings from the
// translated pieces, copying them into the source model, and rebuilding the
// sixteen counted strings, checked by reading the rebuilt block again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backward/CUpdateVisitor.h"
#include "frame/Exceptions.h"
#include "image/CResourceParserImpl.h"
#include "model/CConversionState.h"
#include "model/strings/CStringBlockCommand.h"
#include "model/strings/CStringBlockResource.h"
#include "platform/CodePages.h"
#include "tests/support/DescribePieces.h"
#include "tests/support/PieceCollector.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WriteRecorder.h"

namespace {

using model::CStringBlockResource;
using Bytes = std::vector<std::uint8_t>;

// Set on each model before the visit and expected back as the language of the written resource.
constexpr std::uint16_t kTargetLanguage = 0x0407;

using Written = testsupport::WrittenResource;
using testsupport::WriteRecorder;

std::string Utf8(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}

// Gives a text snapshot of the entries. ConvertBack replaces the pieces in the model, so a test
// that needs the state before it has to take the snapshot first.
std::vector<std::string> DescribeEntries(const CStringBlockResource& block) {
  std::vector<std::string> out;
  for (const auto& entry : block.entries) out.push_back(testsupport::DescribePieces(entry.pieces));
  return out;
}

// The strings of block data, one per length word (zero units kept).
std::vector<std::u16string> DecodeStrings(const Bytes& data) {
  std::vector<std::u16string> strings;
  // A new string starts only if a whole length word is left, so an odd last byte is ignored. If
  // the data ends inside a string, the units that are there are kept as a shorter string.
  for (std::size_t at = 0; at + 2 <= data.size();) {
    // The length is stored low byte first and counts 16-bit units, not bytes: 05 00 announces five
    // units, which is ten bytes of text.
    const std::size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    std::u16string text;
    for (std::size_t i = 0; i < length && at + 2 <= data.size(); ++i, at += 2)
      text += static_cast<char16_t>(data[at] | (data[at + 1] << 8));
    strings.push_back(text);
  }
  return strings;
}

// The reverse of DecodeStrings: a length word, then the units, with no terminator. "ab" becomes 02
// 00 61 00 62 00 and an empty string just 00 00. A text has to stay below 65536 units to fit its
// length word.
Bytes EncodeStrings(const std::vector<std::u16string>& strings) {
  Bytes bytes;
  auto word = [&bytes](std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  for (const std::u16string& text : strings) {
    word(static_cast<std::uint16_t>(text.size()));
    for (char16_t unit : text) word(unit);
  }
  return bytes;
}

// The raw bytes are kept beside the model because the model is changed by the conversion, while
// the bytes remain as the reference for comparing the result.
struct SourceBlock {
  std::unique_ptr<CStringBlockResource> model;
  Bytes data;
};

// The string blocks of a fixture, read into models, in directory order
// (the order of the markup).
std::vector<SourceBlock> ReadBlocks(const std::string& name) {
  image::CResourceParserImpl parser;
  const auto path = testsupport::Fixture("x64", name);
  // The parser is used in a fixed order: open the file, enumerate, then fetch the data of one
  // entry at a time.
  EXPECT_EQ(parser.InitialiseParserSettings(platform::CodePages::FromUtf8(path.string())), frame::S_OK);
  parser.EnumerateResources();
  std::vector<SourceBlock> blocks;
  for (const auto& entry : parser.Resources()) {
    if (entry->Kind() != model::ResourceKind::StringTable) continue;
    // ResourceData() takes no entry and shows what was fetched last, so the bytes are copied into
    // the block before the loop goes on to the next entry.
    EXPECT_EQ(parser.GetResourceBuffer(*entry), 0);
    SourceBlock block{std::make_unique<CStringBlockResource>(),
                      Bytes(parser.ResourceData().begin(), parser.ResourceData().end())};
    // Block data holds no string identifiers; they follow from the number of the block. The number
    // is therefore set before the strings are read, as in Reread.
    block.model->identifierText = entry->identifierText;
    block.model->language = entry->language;
    model::CStringBlockCommand().Execute(block.data, *block.model);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// What the driver does for every block in document order: load a fresh
// block from the front of the pieces, copy it into the source, rebuild.
std::vector<Written> ConvertBack(std::vector<SourceBlock>& blocks, markup::LabelPieceList& pieces) {
  WriteRecorder recorder;
  for (SourceBlock& block : blocks) {
    // A new block each round, so that no entries are carried over from the block before. The
    // pieces are passed by reference and get shorter with each load, until only the tags around
    // the strings remain.
    CStringBlockResource fresh;
    // The number tells the load which strings belong to the block: 0 to 15 for block 1, 16 to 31
    // for block 2.
    fresh.identifierText = block.model->identifierText;
    fresh.LoadFromMarkup(pieces);
    block.model->CopyTranslation(fresh);
    // Has to be set before Accept, which passes it on to the recorder with the rebuilt data.
    block.model->targetLanguage = kTargetLanguage;
    backward::CUpdateVisitor visitor(recorder);
    EXPECT_EQ(block.model->Accept(visitor), 0);
  }
  return recorder.written;
}

// Uses the same command that read the source block, so the descriptions of both can be compared
// directly.
CStringBlockResource Reread(const Written& written) {
  CStringBlockResource block;
  block.identifierText = written.name;
  model::CStringBlockCommand().Execute(written.data, block);
  return block;
}

std::string FixturePath(const std::string& name) {
  return testsupport::Fixture("x64", name).string();
}

class StringRebuildTest : public testing::Test {
 protected:
  // The conversion state is one instance shared by all tests. Start sets the mode and empties the
  // message list, so nothing from an earlier test reaches the next one.
  void SetUp() override { model::CConversionState::Instance().Start(model::ConversionMode::Write); }
};

TEST_F(StringRebuildTest, UntranslatedBlocksComeBackAsTheyWere) {
  auto blocks = ReadBlocks("strings_block_cases.exe");
  ASSERT_EQ(blocks.size(), 2u);
  std::vector<std::vector<std::string>> before;
  for (const SourceBlock& block : blocks) before.push_back(DescribeEntries(*block.model));

  markup::LabelPieceList pieces = testsupport::CollectPieces(FixturePath("strings_block_cases.exe"));
  const std::vector<Written> written = ConvertBack(blocks, pieces);
  ASSERT_EQ(written.size(), 2u);
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].type, 6);
    EXPECT_EQ(written[i].name, blocks[i].model->identifierText);
    EXPECT_EQ(written[i].language, kTargetLanguage);
    EXPECT_EQ(DescribeEntries(Reread(written[i])), before[i]) << "block " << written[i].name;
  }
  // Block 1 holds strings 0 and 5: string 0, four empty strings, string 5,
  // ten empty strings, as the compiler wrote it.
  EXPECT_EQ(written[0].data, EncodeStrings({u"First", u"", u"", u"", u"", u"Line one\nLine two", u"", u"", u"", u"",
                                            u"", u"", u"", u"", u"", u""}));
  EXPECT_EQ(written[0].data, blocks[0].data);
  // Block 2: every string as it was, "%%" and "&&" included.
  const std::vector<std::u16string> strings = DecodeStrings(written[1].data);
  ASSERT_EQ(strings.size(), 16u);
  EXPECT_EQ(strings[0], u"Files: %d");
  EXPECT_EQ(strings[1], u"100%% done");
  EXPECT_EQ(strings[2], u"%s");
  EXPECT_EQ(strings[3], u"C:\\new\\dir");
  EXPECT_EQ(strings[4], u"Save &&As");
  EXPECT_EQ(strings[5], u"Path\\\n");
  EXPECT_EQ(strings[6], u"");
  // The group tags stay for whoever comes after the blocks.
  EXPECT_EQ(testsupport::DescribePieces(pieces), "S<resources>|S<stringtable>|E</stringtable>|E</resources>");
}

TEST_F(StringRebuildTest, TranslatedTextsAreWrittenWithTheirEscapes) {
  auto blocks = ReadBlocks("strings_block_cases.exe");
  markup::LabelPieceList pieces = testsupport::CollectPieces(FixturePath("strings_block_cases.exe"));
  const std::vector<std::pair<std::u16string, std::u16string>> translations = {
      {u"First", u"Erste"}, {u"Line one", u"Zeile eins"}, {u" done", u" fertig"}, {u"Files: ", u"Dateien: "}};
  for (markup::LabelPiecePtr& piece : pieces) {
    const auto* text = markup::AsText(piece);
    if (!text) continue;
    auto it =
        std::find_if(translations.begin(), translations.end(), [&](const auto& t) { return t.first == text->text; });
    if (it != translations.end()) piece = markup::MakeTextPiece(it->second);
  }
  // A line feed added by the translator as the escape tag the markup uses.
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (const auto* text = markup::AsText(pieces[i]); text && text->text == u"Erste") {
      pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, markup::MakeInlineTag(u"\\n"));
      pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 2, markup::MakeTextPiece(u"Zeile"));
      break;
    }

  const std::vector<Written> written = ConvertBack(blocks, pieces);
  ASSERT_EQ(written.size(), 2u);
  const auto first = DecodeStrings(written[0].data);
  const auto second = DecodeStrings(written[1].data);
  ASSERT_EQ(first.size(), 16u);
  ASSERT_EQ(second.size(), 16u);
  EXPECT_EQ(first[0], u"Erste\nZeile");
  EXPECT_EQ(first[5], u"Zeile eins\nLine two");
  EXPECT_EQ(second[0], u"Dateien: %d");
  EXPECT_EQ(second[1], u"100%% fertig");
}

// A block whose strings are given as (id, pieces between the string tags).
CStringBlockResource Block(const std::string& identifierText,
                           const std::vector<std::pair<std::int32_t, markup::LabelPieceList>>& strings) {
  CStringBlockResource block;
  block.identifierText = identifierText;
  block.targetLanguage = kTargetLanguage;
  // The entries keep the order given, whether or not the identifiers ascend or belong to the
  // block; the layout test depends on that.
  for (const auto& [id, inner] : strings) {
    CStringBlockResource::Entry entry;
    entry.id = id;
    // An entry holds its own start and end tag around the text, in the form LoadFromMarkup leaves
    // it, so the visitor gets the same shape as in a real conversion.
    entry.pieces.push_back(markup::MakeStartTag("<string id=\"" + std::to_string(id) + "\">", "string"));
    entry.pieces.insert(entry.pieces.end(), inner.begin(), inner.end());
    entry.pieces.push_back(markup::MakeEndTag("</string>", "string"));
    block.entries.push_back(std::move(entry));
  }
  return block;
}

// Rebuilds `block` as the update loop does.
std::vector<Written> Rebuild(CStringBlockResource& block) {
  WriteRecorder recorder;
  backward::CUpdateVisitor visitor(recorder);
  block.Accept(visitor);
  return recorder.written;
}

TEST_F(StringRebuildTest, LengthLimitInWriteAndPreviewMode) {
  {
    model::CConversionState::Instance().Start(model::ConversionMode::Write);
    const std::u16string limit(4096, u'x');
    const std::u16string over(4097, u'x');

    CStringBlockResource atLimit = Block("1", {{1, {markup::MakeTextPiece(limit)}}});
    const auto accepted = Rebuild(atLimit);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(DecodeStrings(accepted[0].data)[1], limit);

    CStringBlockResource tooLong = Block("1", {{1, {markup::MakeTextPiece(over)}}});
    try {
      Rebuild(tooLong);
      ADD_FAILURE() << "a string of 4097 units was written";
    } catch (const frame::CVerificationException& e) {
      EXPECT_EQ(
          e.Message(),
          "Error: Length of translated text is longer than the allowed 4096 characters (string id = 1 ,control name = "
          "'string' & id = 1).\n\nPlease run the tag verification plug-in for more detailed information.");
    }
    EXPECT_TRUE(model::CConversionState::Instance().Messages().empty());

    model::CConversionState::Instance().Start(model::ConversionMode::Preview);
    const auto cut = Rebuild(tooLong);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(DecodeStrings(cut[0].data)[1], limit);
    EXPECT_TRUE(model::CConversionState::Instance().Messages().empty());
  }
}

TEST_F(StringRebuildTest, EmptyTranslationFailsInBothModes) {
  const std::string expected =
      "Error: There is no text between the opening and the closing tag (string resource \ncontrol 'string' id = "
      "'3').\n";
  for (const auto mode : {model::ConversionMode::Write, model::ConversionMode::Preview}) {
    model::CConversionState::Instance().Start(mode);
    CStringBlockResource block = Block("1", {{3, {}}});
    try {
      Rebuild(block);
      ADD_FAILURE() << "an empty string was written";
    } catch (const frame::CVerificationException& e) {
      EXPECT_EQ(e.Message(), expected + model::kVerificationHint);
    }
    ASSERT_EQ(model::CConversionState::Instance().Messages().size(), 1u);
    EXPECT_EQ(Utf8(model::CConversionState::Instance().Messages()[0]), expected);
  }
}

TEST_F(StringRebuildTest, LayoutOfTheSixteenSlots) {
  struct Case {
    const char* name;
    std::string identifierText;
    std::vector<std::int32_t> ids;         // the entries' identifiers, in order
    std::vector<std::size_t> filledSlots;  // where their texts land
  };
  const std::vector<Case> cases = {
      {"NoStrings", "1", {}, {}},
      {"FirstAndLast", "2", {16, 31}, {0, 15}},
      // Strings of another block (a damaged translation) are left out.
      {"OutsideTheBlock", "2", {15, 20, 32}, {4}},
      // A slot already written is not written again: later strings keep
      // their places.
      {"OutOfOrder", "1", {5, 3, 7}, {5, 7}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::int32_t, markup::LabelPieceList>> strings;
    for (std::int32_t id : c.ids)
      strings.push_back({id, {markup::MakeTextPiece(u"s" + platform::CodePages::FromUtf8(std::to_string(id)))}});
    CStringBlockResource block = Block(c.identifierText, strings);
    const auto written = Rebuild(block);
    ASSERT_EQ(written.size(), 1u) << c.name;
    const auto decoded = DecodeStrings(written[0].data);
    ASSERT_EQ(decoded.size(), 16u) << c.name;
    for (std::size_t slot = 0; slot < 16; ++slot) {
      const bool filled = std::find(c.filledSlots.begin(), c.filledSlots.end(), slot) != c.filledSlots.end();
      EXPECT_EQ(decoded[slot].empty(), !filled) << c.name << " slot " << slot;
    }
  }
}

TEST_F(StringRebuildTest, ZeroUnitsInsideAStringAreWrittenWithIt) {
  // The length 3 is given explicitly, because a string made from the literal alone would end at
  // the zero unit and hold just "a".
  const Bytes source = EncodeStrings(
      {std::u16string(u"a\0b", 3), u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u""});
  CStringBlockResource block;
  block.identifierText = "1";
  block.targetLanguage = kTargetLanguage;
  model::CStringBlockCommand().Execute(source, block);
  const auto written = Rebuild(block);
  ASSERT_EQ(written.size(), 1u);
  // Equal bytes mean that the length word still says 3 and that the "b" behind the zero unit was
  // not lost.
  EXPECT_EQ(written[0].data, source);
}

// One list is used for three loads in turn, so each block has to leave the strings of the later
// ones in place.
TEST_F(StringRebuildTest, LoadTakesOnlyTheBlocksOwnStrings) {
  auto string = [](std::int32_t id, std::u16string text) {
    return markup::LabelPieceList{markup::MakeStartTag("<string id=\"" + std::to_string(id) + "\">", "string"),
                                  markup::MakeTextPiece(std::move(text)), markup::MakeEndTag("</string>", "string")};
  };
  markup::LabelPieceList pieces = {markup::MakeStartTag("<menus>", "menus"), markup::MakeEndTag("</menus>", "menus"),
                                   markup::MakeStartTag("<stringtable>", "stringtable")};
  // Strings 1 and 15 belong to block 1. String 40 belongs to block 3, which covers 32 to 47, so
  // block 2 is left without any.
  for (const auto& s : {string(1, u"a"), string(15, u"b"), string(40, u"c")})
    pieces.insert(pieces.end(), s.begin(), s.end());
  pieces.push_back(markup::MakeEndTag("</stringtable>", "stringtable"));

  CStringBlockResource first;
  first.identifierText = "1";
  first.LoadFromMarkup(pieces);
  ASSERT_EQ(first.entries.size(), 2u);
  EXPECT_EQ(first.entries[0].id, 1);
  // A loaded entry includes its string tags, not just the text between them.
  EXPECT_EQ(testsupport::DescribePieces(first.entries[1].pieces), "S<string id=\"15\">|T[b]|E</string>");

  // Block 2 has no strings in the document: it takes nothing and leaves
  // block 3's strings where they are.
  CStringBlockResource second;
  second.identifierText = "2";
  second.LoadFromMarkup(pieces);
  EXPECT_TRUE(second.entries.empty());

  CStringBlockResource third;
  third.identifierText = "3";
  third.LoadFromMarkup(pieces);
  ASSERT_EQ(third.entries.size(), 1u);
  EXPECT_EQ(third.entries[0].id, 40);
  // All strings are gone now, while the tags of their group and the menu group ahead of it are
  // still there.
  EXPECT_EQ(testsupport::DescribePieces(pieces), "S<menus>|E</menus>|S<stringtable>|E</stringtable>");

  // Without the group nothing is loaded.
  markup::LabelPieceList noGroup = string(1, u"a");
  CStringBlockResource none;
  none.identifierText = "1";
  none.LoadFromMarkup(noGroup);
  EXPECT_TRUE(none.entries.empty());
  // The start tag, the text and the end tag are all still in the list: a load that finds no group
  // must not remove anything.
  EXPECT_EQ(noGroup.size(), 3u);
}

TEST_F(StringRebuildTest, CopyTranslationPairsEntriesByPosition) {
  CStringBlockResource source =
      Block("1", {{1, {markup::MakeTextPiece(u"one")}}, {2, {markup::MakeTextPiece(u"two")}}});
  CStringBlockResource shorter = Block("1", {{1, {markup::MakeTextPiece(u"eins")}}});
  // The translation has one entry and the source two. The first is replaced and the second, which
  // has no partner, keeps its own text.
  source.CopyTranslation(shorter);
  EXPECT_EQ(source.entries[0].pieces, shorter.entries[0].pieces);  // the same pieces, shared
  EXPECT_EQ(testsupport::DescribePieces(source.entries[1].pieces), "S<string id=\"2\">|T[two]|E</string>");
}

}  // namespace
