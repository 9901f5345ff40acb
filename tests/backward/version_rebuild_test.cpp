// Version information on the way back: the fields taken from the translated
// pieces, copied into the source model, joined, checked and patched into the
// source layout; every rebuilt resource is read again with the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backward/CUpdateVisitor.h"
#include "frame/Exceptions.h"
#include "image/CResourceParserImpl.h"
#include "model/CConversionState.h"
#include "model/versioninfo/CVersionInfoCommand.h"
#include "model/versioninfo/CVersionInfoResource.h"
#include "platform/CodePages.h"
#include "tests/support/PieceCollector.h"
#include "tests/support/TestEnvironment.h"

namespace {

using model::CVersionInfoResource;
using Bytes = std::vector<std::uint8_t>;

// Given to each model by Read and checked by the recorder on every write.
constexpr std::uint16_t kTargetLanguage = 0x040C;
const std::string kHint = model::kVerificationHint;

// The type, name and language are checked inside the recorder, so each test that writes through it
// checks them without code of its own.
class WriteRecorder final : public backward::IResourceWriteTarget {
 public:
  int WriteResource(std::uint16_t type, const std::string& name, std::span<const std::uint8_t> data,
                    std::uint16_t language) override {
    EXPECT_EQ(type, 16);
    EXPECT_EQ(name, "1");
    EXPECT_EQ(language, kTargetLanguage);
    // The span is only a view of the visitor's data, so the bytes are copied to be still there
    // after the call.
    written.emplace_back(data.begin(), data.end());
    return 0;
  }
  std::vector<Bytes> written;
};

std::string Utf8(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}

std::string FixturePath(const std::string& name) {
  return testsupport::Fixture("x64", name).string();
}

// Returns the bytes of the first version resource found. They are copied out because the reader
// that holds them ends with this function.
Bytes VersionData(const std::string& name) {
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(platform::CodePages::FromUtf8(FixturePath(name))), frame::S_OK);
  reader.EnumerateResources();
  for (const auto& entry : reader.Resources()) {
    if (entry->Kind() != model::ResourceKind::VersionInfo) continue;
    EXPECT_EQ(reader.GetResourceBuffer(*entry), 0);
    return Bytes(reader.ResourceData().begin(), reader.ResourceData().end());
  }
  // Marks the test as failed but does not stop it, so the caller goes on with empty data.
  ADD_FAILURE() << "no version information in " << name;
  return {};
}

// Reads source data and rebuilt data alike. The identifier and the target language are set here
// because the recorder expects exactly these two on a write.
std::unique_ptr<CVersionInfoResource> Read(const Bytes& data) {
  auto resource = std::make_unique<CVersionInfoResource>();
  resource->identifierText = "1";
  resource->targetLanguage = kTargetLanguage;
  model::CVersionInfoCommand().Execute(data, *resource);
  return resource;
}

// Takes a byte offset and reads the low byte first. An offset past the end throws instead of
// reading beyond the data. At offset 0 it gives the length of the whole version block.
std::uint16_t WordAt(const Bytes& data, std::size_t offset) {
  return static_cast<std::uint16_t>(data.at(offset) | (data.at(offset + 1) << 8));
}

// The driver's steps for one version resource: load, copy, rebuild.
Bytes ConvertBack(CVersionInfoResource& source, markup::LabelPieceList& pieces) {
  // The fields travel from the pieces through a fresh model into the source model. Both arguments
  // are changed: the pieces lose their fields and the source takes over the translation, so a test
  // that needs the original values has to read the data a second time.
  CVersionInfoResource fresh;
  fresh.identifierText = source.identifierText;
  fresh.LoadFromMarkup(pieces);
  source.CopyTranslation(fresh);
  WriteRecorder recorder;
  backward::CUpdateVisitor visitor(recorder);
  EXPECT_EQ(source.Accept(visitor), 0);
  EXPECT_EQ(recorder.written.size(), 1u);
  // The expectation above does not stop the test, so an empty recorder has to be handled here.
  return recorder.written.empty() ? Bytes{} : recorder.written[0];
}

// The collected pieces of a fixture with the text pieces in `translations`
// replaced (a text replaced by nothing is removed).
markup::LabelPieceList Translated(const std::string& fixture,
                                  const std::vector<std::pair<std::u16string, std::u16string>>& translations) {
  // Builds a new list and leaves the collected one alone. Dropping a text keeps the tags around
  // it, which gives a field without a value rather than no field.
  markup::LabelPieceList pieces = testsupport::CollectPieces(FixturePath(fixture));
  markup::LabelPieceList out;
  for (const markup::LabelPiecePtr& piece : pieces) {
    const markup::CTextLabelPiece* text = markup::AsText(piece);
    // A piece is matched by its complete text. For a tag the pointer is null and the condition is
    // false for each translation, so tags are always copied.
    auto it = std::find_if(translations.begin(), translations.end(),
                           [&](const auto& t) { return text && t.first == text->text; });
    if (it == translations.end())
      out.push_back(piece);
    else if (!it->second.empty())
      out.push_back(markup::MakeTextPiece(it->second));
  }
  return out;
}

// Block lengths along the String entry of `key`: the entry, its StringTable,
// StringFileInfo and the root.
struct Lengths {
  // The lengths are in bytes, except entryValue, which counts the characters of the value with its
  // terminator.
  std::uint16_t entry = 0, entryValue = 0, table = 0, stringFileInfo = 0, root = 0;
};
// Looks only at the first string table and compares the normalised key, so the key is given in
// lower case. If it is not found, entry and entryValue stay 0.
Lengths LengthsOf(const CVersionInfoResource& resource, const std::u16string& key) {
  Lengths lengths;
  const model::VersionStringTable& table = resource.image.stringFileInfo->tables.at(0);
  for (const model::VersionString& string : table.strings)
    if (string.normalisedKey == key) {
      lengths.entry = string.header.length;
      lengths.entryValue = string.header.valueLength;
      break;
    }
  lengths.table = table.header.length;
  lengths.stringFileInfo = resource.image.stringFileInfo->header.length;
  lengths.root = resource.image.root.length;
  return lengths;
}

class VersionRebuildTest : public testing::Test {
 protected:
  // Puts the shared conversion state into write mode with an empty message list; tests that need
  // preview mode call Start again themselves.
  void SetUp() override { model::CConversionState::Instance().Start(model::ConversionMode::Write); }
};

TEST_F(VersionRebuildTest, UntranslatedResourceComesBackByteForByte) {
  const Bytes source = VersionData("version_dlginit.exe");
  auto model = Read(source);
  markup::LabelPieceList pieces = testsupport::CollectPieces(FixturePath("version_dlginit.exe"));
  const Bytes rebuilt = ConvertBack(*model, pieces);
  // The first word of the source is the length of its version block. The comparison stops there,
  // because bytes behind the block are not part of the rebuilt resource.
  EXPECT_EQ(rebuilt, Bytes(source.begin(), source.begin() + WordAt(source, 0)));
}

// The writer has one fixed order for the two blocks. A source with VarFileInfo first therefore
// changes its layout, but none of its values.
TEST_F(VersionRebuildTest, VarFileInfoFirstIsWrittenAfterStringFileInfo) {
  const Bytes source = VersionData("versioninfo_varfirst.exe");
  auto model = Read(source);
  markup::LabelPieceList pieces = testsupport::CollectPieces(FixturePath("versioninfo_varfirst.exe"));
  const Bytes rebuilt = ConvertBack(*model, pieces);

  auto again = Read(rebuilt);
  EXPECT_FALSE(again->image.varFileInfoFirst);
  EXPECT_EQ(again->valueTable, model->valueTable);  // "Line1\r\nLine2" among them
  EXPECT_EQ(again->image.fixedInfo, model->image.fixedInfo);
  ASSERT_TRUE(again->image.varFileInfo.has_value());
  EXPECT_EQ(again->image.varFileInfo->vars.at(0).value, model->image.varFileInfo->vars.at(0).value);
  // Swapping two blocks moves bytes without adding any, so the length in the root stays the same.
  EXPECT_EQ(WordAt(rebuilt, 0), WordAt(source, 0));

  // The two blocks are the source's bytes, swapped.
  const std::size_t varStart = 92;
  // The offset 92 is the root header of 6 bytes, the key of 15 characters with its terminator
  // (32), 2 bytes of padding and the fixed information of 52 bytes. Each child block begins with
  // its own length.
  const std::size_t varLength = WordAt(source, varStart);
  // No padding is added here, so the sum is right only while the length of VarFileInfo is a
  // multiple of four.
  const std::size_t stringStart = varStart + varLength;
  const std::size_t stringLength = WordAt(source, stringStart);
  EXPECT_EQ(Bytes(rebuilt.begin() + varStart, rebuilt.begin() + varStart + stringLength),
            Bytes(source.begin() + stringStart, source.begin() + stringStart + stringLength));
  // Reading up to the end of the rebuilt data also shows that nothing follows the second block.
  EXPECT_EQ(Bytes(rebuilt.begin() + varStart + stringLength, rebuilt.end()),
            Bytes(source.begin() + varStart, source.begin() + varStart + varLength));
}

TEST_F(VersionRebuildTest, TranslatedValuesAreDecodedAgain) {
  const Bytes source = VersionData("versioninfo_varfirst.exe");
  auto model = Read(source);
  // A second model of the same data, because ConvertBack replaces the fields of the first.
  auto original = Read(source);
  // Line breaks, the reverse way the markup writes them: "\n" is a carriage
  // return, "\r" a line feed.
  markup::LabelPieceList pieces =
      Translated("versioninfo_varfirst.exe",
                 {{u"Line1", u"Zeile 1"}, {u"Line2", u"Zeile 2"}, {u"Product", u"Produkt X"}, {u"2.0", u"2.0 beta"}});
  const Bytes rebuilt = ConvertBack(*model, pieces);
  auto again = Read(rebuilt);

  // Starts from the complete source table and changes only the translated keys, so a change to any
  // other value would show up as a difference.
  auto expected = original->valueTable;
  expected[u"legalcopyright"] = u"Zeile 1\r\nZeile 2";
  expected[u"productname"] = u"Produkt X";
  expected[u"productversion"] = u"2.0 beta";
  EXPECT_EQ(again->valueTable, expected);
  ASSERT_EQ(again->fields.size(), 4u);

  // "Product" (8 characters with its terminator) into "Produkt X" (10): two
  // characters more, four bytes more in the entry and every block around it.
  const Lengths before = LengthsOf(*original, u"productname");
  const Lengths after = LengthsOf(*again, u"productname");
  EXPECT_EQ(after.entryValue, before.entryValue + 2);
  EXPECT_EQ(after.entry, before.entry + 4);
  // The four bytes of each value: "Zeile 1\r\nZeile 2" is 4 characters
  // longer, "2.0 beta" 5 (the next multiple of four bytes is 12).
  EXPECT_EQ(after.table, before.table + 4 + 8 + 10);
  // The growth of the table, 4 + 8 + 10 = 22 bytes, is passed on unchanged to the block around it.
  EXPECT_EQ(after.stringFileInfo, before.stringFileInfo + 22);
  // StringFileInfo now ends off the 32-bit grid and VarFileInfo, written
  // after it, starts two bytes later.
  EXPECT_EQ(after.root, before.root + 24);
  // The length in the root has to match the number of bytes written, the two bytes of padding
  // before VarFileInfo included.
  EXPECT_EQ(after.root, rebuilt.size());
}

// Growing and shrinking values, with every combination of odd and even old
// and new lengths: the rebuilt resource reads back with the new value and
// every other value unchanged, and blocks grow in steps of four bytes.
TEST_F(VersionRebuildTest, ValueLengthsKeepTheBlocksAligned) {
  struct Case {
    const char* fixture;
    std::u16string from;  // the source value
    std::u16string to;
    std::u16string key;
    int tableGrowth;
  };
  // The growth is in bytes, terminators included. "Product" to "P" goes from 8 units to 2, so 16
  // bytes become 4, which is -12. "Beispiel" to "B" goes from 18 bytes to 4, which is -14; as the
  // last entry it has no padding to count.
  const std::vector<Case> cases = {
      // 7 characters (n = 8) into 8 (m = 9): the next entry stays aligned.
      {"versioninfo_varfirst.exe", u"Product", u"Products", u"productname", 4},
      {"versioninfo_varfirst.exe", u"Product", u"P", u"productname", -12},
      // "Beispiel" (n = 9) into "Beispiel!" (m = 10), the last entry of its
      // table: the terminator still lies inside the entry and the table.
      {"version_dlginit.exe", u"Beispiel", u"Beispiel!", u"productname", 2},
      {"version_dlginit.exe", u"Beispiel", u"Beispiel 12", u"productname", 6},
      {"version_dlginit.exe", u"Beispiel", u"B", u"productname", -14},
  };
  for (const Case& c : cases) {
    const Bytes source = VersionData(c.fixture);
    auto model = Read(source);
    auto original = Read(source);
    markup::LabelPieceList pieces = Translated(c.fixture, {{c.from, c.to}});
    const Bytes rebuilt = ConvertBack(*model, pieces);
    std::unique_ptr<CVersionInfoResource> again;
    // Reading the result is a check in itself, and the message names the translation that failed.
    // Without a model the comparisons below could not run, hence the assertion.
    ASSERT_NO_THROW(again = Read(rebuilt)) << Utf8(c.to);
    auto expected = original->valueTable;
    expected[c.key] = c.to;
    EXPECT_EQ(again->valueTable, expected) << Utf8(c.to);
    const Lengths before = LengthsOf(*original, c.key);
    const Lengths after = LengthsOf(*again, c.key);
    // The terminator is counted before and after and cancels out. For a shorter value the unsigned
    // difference of the sizes wraps around, and the cast turns it back into a negative number: 1 -
    // 7 becomes -6.
    EXPECT_EQ(after.entryValue - before.entryValue, static_cast<int>(c.to.size() - c.from.size())) << Utf8(c.to);
    // The 16-bit lengths are widened to int before the subtraction, so a table that shrinks gives
    // a negative growth.
    EXPECT_EQ(after.table - before.table, c.tableGrowth) << Utf8(c.to);
    EXPECT_EQ(after.root, rebuilt.size()) << Utf8(c.to);
  }
}

TEST_F(VersionRebuildTest, EmptyValueFailsInBothModes) {
  const std::string expected =
      "Error: There is no text between the opening and the closing tag (versioninfo resource \ncontrol "
      "'productname').\n";
  for (const auto mode : {model::ConversionMode::Write, model::ConversionMode::Preview}) {
    // Sets the mode for this round and clears the message left by the one before.
    model::CConversionState::Instance().Start(mode);
    auto model = Read(VersionData("versioninfo_varfirst.exe"));
    // The empty replacement removes the text, so the start and end tag of productname follow each
    // other directly.
    markup::LabelPieceList pieces = Translated("versioninfo_varfirst.exe", {{u"Product", u""}});
    // The steps are written out instead of calling ConvertBack, because that function expects the
    // visit to succeed and to write one resource.
    CVersionInfoResource fresh;
    fresh.LoadFromMarkup(pieces);
    model->CopyTranslation(fresh);
    WriteRecorder recorder;
    backward::CUpdateVisitor visitor(recorder);
    try {
      model->Accept(visitor);
      ADD_FAILURE() << "an empty value was written";
    } catch (const frame::CVerificationException& e) {
      EXPECT_EQ(e.Message(), expected + kHint);
    }
    // The check comes before the write: a refused value must not leave a partly rebuilt resource
    // at the target.
    EXPECT_TRUE(recorder.written.empty());
    ASSERT_EQ(model::CConversionState::Instance().Messages().size(), 1u);
    EXPECT_EQ(Utf8(model::CConversionState::Instance().Messages()[0]), expected);
  }
}

TEST_F(VersionRebuildTest, LongValueFailsInWriteModeAndIsCutInPreview) {
  const std::u16string limit(300, u'p');
  const std::u16string over(301, u'p');

  auto accepted = Read(VersionData("versioninfo_varfirst.exe"));
  markup::LabelPieceList atLimit = Translated("versioninfo_varfirst.exe", {{u"Product", limit}});
  // 300 characters are the most that is accepted, and they have to come back complete, without
  // being cut.
  EXPECT_EQ(Read(ConvertBack(*accepted, atLimit))->valueTable.at(u"productname"), limit);

  // A new model, since the one before already holds the accepted translation.
  auto refused = Read(VersionData("versioninfo_varfirst.exe"));
  markup::LabelPieceList tooLong = Translated("versioninfo_varfirst.exe", {{u"Product", over}});
  CVersionInfoResource fresh;
  fresh.LoadFromMarkup(tooLong);
  refused->CopyTranslation(fresh);
  WriteRecorder recorder;
  backward::CUpdateVisitor visitor(recorder);
  try {
    refused->Accept(visitor);
    ADD_FAILURE() << "a value of 301 characters was written";
  } catch (const frame::CVerificationException& e) {
    EXPECT_EQ(
        e.Message(),
        "Error: Length of translated text is longer than the allowed 300 characters (versioninfo resource ,control "
        "name = 'productname').\n" +
            kHint);
  }
  // Neither a resource nor a message in the list may be left behind; the reason for the refusal is
  // in the exception alone.
  EXPECT_TRUE(recorder.written.empty());
  EXPECT_TRUE(model::CConversionState::Instance().Messages().empty());

  model::CConversionState::Instance().Start(model::ConversionMode::Preview);
  auto cut = Read(VersionData("versioninfo_varfirst.exe"));
  markup::LabelPieceList previewPieces = Translated("versioninfo_varfirst.exe", {{u"Product", over}});
  // In preview mode 301 characters are cut to 300, and the result is still a resource that the
  // reader accepts.
  EXPECT_EQ(Read(ConvertBack(*cut, previewPieces))->valueTable.at(u"productname"), limit);
  EXPECT_TRUE(model::CConversionState::Instance().Messages().empty());
}

TEST_F(VersionRebuildTest, LoadTakesTheCompleteFieldsAndLeavesTheGroupTags) {
  // Builds one complete field of three pieces: the start tag, the text and the end tag.
  auto field = [](const char* key, std::u16string text) {
    const std::string name(key);
    return markup::LabelPieceList{markup::MakeStartTag("<" + name + ">", name), markup::MakeTextPiece(std::move(text)),
                                  markup::MakeEndTag("</" + name + ">", name)};
  };
  // Joins the pieces into one line, tags as they are and texts in single quotes, so that a whole
  // list can be compared with one string.
  auto describe = [](const markup::LabelPieceList& pieces) {
    std::string out;
    for (const auto& piece : pieces)
      if (const auto* tag = markup::AsTag(piece))
        out += Utf8(tag->tagText);
      else if (const auto* text = markup::AsText(piece))
        out += "'" + Utf8(text->text) + "'";
    return out;
  };
  // Kept unchanged as the common beginning of two lists, one with the end of the group and one
  // without.
  const markup::LabelPieceList before = {markup::MakeStartTag("<resources>", "resources"),
                                         markup::MakeStartTag("<versioninfo>", "versioninfo")};
  markup::LabelPieceList pieces = before;
  for (const auto& f : {field("comments", u"c"), field("productname", u"p")})
    pieces.insert(pieces.end(), f.begin(), f.end());
  pieces.push_back(markup::MakeEndTag("</versioninfo>", "versioninfo"));
  // The start of the next group has to survive the load, so that the resources after this one
  // still find their pieces.
  pieces.push_back(markup::MakeStartTag("<dialogs>", "dialogs"));

  CVersionInfoResource fresh;
  fresh.LoadFromMarkup(pieces);
  ASSERT_EQ(fresh.fields.size(), 2u);
  EXPECT_EQ(describe(fresh.fields[1].pieces), "<productname>'p'</productname>");
  // Both fields are gone from the list. The two tags of the group now stand side by side, and what
  // surrounds them is untouched.
  EXPECT_EQ(describe(pieces), "<resources><versioninfo></versioninfo><dialogs>");

  // Without the end of the group the fields are read but nothing is removed.
  markup::LabelPieceList open = before;
  const auto f = field("comments", u"c");
  open.insert(open.end(), f.begin(), f.end());
  CVersionInfoResource unfinished;
  unfinished.LoadFromMarkup(open);
  EXPECT_EQ(unfinished.fields.size(), 1u);
  // The two opening tags and the three pieces of the field are all still there, although the field
  // was read.
  EXPECT_EQ(open.size(), 5u);

  // A model with more fields than the translation keeps its own for the rest.
  auto source = Read(VersionData("versioninfo_varfirst.exe"));
  ASSERT_EQ(source->fields.size(), 4u);
  // A copy made before the translation is applied, so that the untouched field can be compared
  // with its earlier state.
  const markup::LabelPieceList third = source->fields[2].pieces;
  source->CopyTranslation(fresh);
  // Fields are paired by position, so the second field of the model takes the pieces of the second
  // translated field.
  EXPECT_EQ(source->fields[1].pieces, fresh.fields[1].pieces);
  EXPECT_EQ(source->fields[2].pieces, third);
}

// A hand-made image: lengths left at 0 are computed by the writer. A value
// that makes a block outgrow its 16-bit length fails the conversion rather
// than wrapping the length around.
TEST_F(VersionRebuildTest, ResourceThatOutgrowsItsLengthFieldsIsRefused) {
  auto string = [](std::u16string key, std::u16string value) {
    model::VersionString entry;
    entry.header.key = std::move(key);
    entry.header.type = 1;
    // The value starts on a 32-bit boundary. The header and the key with its terminator take 8 +
    // 2n bytes for n characters: for the 11 of "companyname" that is 30, so one word of padding
    // leads to 32. An even n needs none.
    entry.header.paddingWords = entry.header.key.size() % 2 == 0 ? 0 : 1;
    // The terminator counts as part of the value, hence one more than the number of characters.
    entry.header.valueLength = static_cast<std::uint16_t>(value.size() + 1);
    entry.normalisedKey = entry.header.key;
    entry.value = std::move(value);
    entry.hasValue = true;
    return entry;
  };
  // Only productname gets a field. The long filler in companyname stays in the image without one,
  // so the limit of 300 characters does not apply to it and it can bring the block close to its
  // maximum length.
  auto make = [&](std::size_t fillerLength, std::u16string translation) {
    CVersionInfoResource resource;
    resource.identifierText = "1";
    resource.targetLanguage = kTargetLanguage;
    resource.image.root.key = u"VS_VERSION_INFO";
    resource.image.root.paddingWords = 1;
    model::VersionStringTable table;
    table.header.key = u"040904b0";
    table.strings = {string(u"companyname", std::u16string(fillerLength, u'c')), string(u"productname", u"P")};
    resource.image.stringFileInfo = model::VersionStringFileInfo{};
    resource.image.stringFileInfo->header.key = u"StringFileInfo";
    resource.image.stringFileInfo->tables.push_back(table);
    resource.fields.push_back(
        {"productname",
         {markup::MakeStartTag("<productname>", "productname"), markup::MakeTextPiece(std::move(translation)),
          markup::MakeEndTag("</productname>", "productname")}});
    return resource;
  };

  // With terminators the filler takes 64002 bytes and the translation 602, together 64604. That
  // leaves enough of the 65535 for the headers and keys.
  CVersionInfoResource fits = make(32000, std::u16string(300, u'p'));
  WriteRecorder recorder;
  backward::CUpdateVisitor visitor(recorder);
  ASSERT_EQ(fits.Accept(visitor), 0);
  ASSERT_EQ(recorder.written.size(), 1u);
  auto again = Read(recorder.written[0]);
  EXPECT_EQ(again->valueTable.at(u"companyname").size(), 32000u);
  EXPECT_EQ(again->valueTable.at(u"productname"), std::u16string(300, u'p'));

  // 65202 and 602 bytes make 65804, so the values alone exceed what a 16-bit length can hold.
  CVersionInfoResource tooBig = make(32600, std::u16string(300, u'p'));
  try {
    tooBig.Accept(visitor);
    ADD_FAILURE() << "a version resource of more than 65535 bytes was written";
  } catch (const frame::CVerificationException& e) {
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(e.Message().rfind("Error: The translated version information does not fit", 0), 0u) << e.Message();
  }
  // The recorder is shared with the successful conversion above, so the count stays at 1 if the
  // refused one wrote nothing.
  EXPECT_EQ(recorder.written.size(), 1u);
}

}  // namespace
