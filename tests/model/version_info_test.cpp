// Version information: reading the block tree of compiled fixtures and of
// hand-built resources (order of the two file-info blocks, key
// normalisation, empty and multi-line values), the fields and their markup,
// and damaged data.

#include <gtest/gtest.h>

#include "frame/ComObject.h"
#include "frame/Components.h"
#include "frame/Exceptions.h"
#include "frame/FilterInterfaces.h"
#include "image/CResourceParserImpl.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/strings/CStringBlockResource.h"
#include "model/versioninfo/CVersionInfoCommand.h"
#include "model/versioninfo/CVersionInfoResource.h"
#include "platform/CodePages.h"
#include "tests/support/TestEnvironment.h"

namespace {

using model::CVersionInfoResource;
using Bytes = std::vector<std::uint8_t>;

// Converts to UTF-8 so that UTF-16 text can be compared with, and printed by gtest next to, the
// plain string literals of the tests.
std::string Narrow(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}

// Returns a copy of the first version resource of a fixture, because the buffer belongs to the
// local reader and ends with it. The checks are non-fatal since ASSERT macros need a void
// function; with no such resource the test is marked as failed and the caller gets empty data.
Bytes LoadVersionInfo(const std::string& arch, const std::string& file) {
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(testsupport::Fixture(arch, file).u16string()), frame::S_OK);
  reader.EnumerateResources();
  for (const auto& entry : reader.Resources()) {
    if (entry->Kind() != model::ResourceKind::VersionInfo) continue;
    EXPECT_EQ(reader.GetResourceBuffer(*entry), 0);
    return Bytes(reader.ResourceData().begin(), reader.ResourceData().end());
  }
  ADD_FAILURE() << "no version information in " << file;
  return {};
}

// Runs the command under test on raw bytes. Parser exceptions pass through to the caller, which is
// what the damaged-data tests rely on.
CVersionInfoResource Read(std::span<const std::uint8_t> data) {
  CVersionInfoResource resource;
  resource.identifierText = "1";
  model::CVersionInfoCommand().Execute(data, resource);
  return resource;
}

// Shared by Render and RecordingSink, so that fields and emitted markup are written alike. Start
// and end tags must have exactly one of the two flags set and inline tags neither; any other mix
// gets a "?" in front, which makes the comparison with the expected text fail.
std::string TagForm(const std::u16string& text, bool start, bool end, bool isInline) {
  if (isInline && !start && !end) return "{" + Narrow(text) + "}";
  if (start != end && !isInline) return Narrow(text);
  return "?" + Narrow(text);  // flags that no tag of the markup has
}

// The fields as one text: tags as written, inline pieces in braces, text in quotes.
std::string Render(const CVersionInfoResource& resource) {
  std::string out;
  for (const model::VersionField& field : resource.fields) {
    // The separator goes in front of every field but the first, so a resource without fields
    // renders as an empty string.
    if (!out.empty()) out += " | ";
    for (const markup::LabelPiecePtr& piece : field.pieces) {
      if (const markup::CTagLabelPiece* tag = markup::AsTag(piece))
        out += TagForm(tag->tagText, tag->IsStart(), tag->IsEnd(), tag->IsInline());
      else if (const markup::CTextLabelPiece* text = markup::AsText(piece))
        out += "'" + Narrow(text->text) + "'";
    }
  }
  return out;
}

// --- A builder of version resources --------------------------------------

void AppendWord(Bytes& out, std::uint16_t value) {
  // Low byte first, the order in which version resources store their words.
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Pads to the next multiple of four counted from the start of this buffer. For a nested block that
// equals the offset in the whole resource only because Build also aligns the position where each
// child begins.
void Align(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// One node of the tree that Build serialises. Nothing is derived from the value: valueLength is
// written as given, in 16-bit words including the terminator for text (type 1) and in bytes for
// binary data (type 0).
struct Block {
  std::u16string key;
  Bytes value;
  std::uint16_t valueLength = 0;
  std::uint16_t type = 1;
  std::vector<Block> children;
};

// Serialises a block depth first: header of three words, key with terminator, padding, value, then
// the children. The length comes last because it covers everything below the block. It is a 16-bit
// field, so a block has to stay under 65536 bytes.
Bytes Build(const Block& block) {
  Bytes out;
  AppendWord(out, 0);  // the length, set below
  AppendWord(out, block.valueLength);
  AppendWord(out, block.type);
  for (char16_t ch : block.key) AppendWord(out, ch);
  AppendWord(out, 0);
  Align(out);
  out.insert(out.end(), block.value.begin(), block.value.end());
  for (const Block& child : block.children) {
    // Padding between siblings is added by the parent and so counts in the parent's length, not in
    // that of the child before it. A child whose value ends off a four-byte boundary keeps its
    // unpadded length.
    Align(out);
    Bytes bytes = Build(child);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // Overwrites the placeholder word. A String entry "ProductName" = "P" has 6 + 22 + 2 = 30 bytes,
  // padded to 32, plus 4 bytes of value, so 36 is stored here.
  out[0] = static_cast<std::uint8_t>(out.size() & 0xFF);
  out[1] = static_cast<std::uint8_t>(out.size() >> 8);
  return out;
}

Block String(std::u16string key, std::u16string value) {
  Bytes bytes;
  for (char16_t ch : value) AppendWord(bytes, ch);
  AppendWord(bytes, 0);
  // The length counts the terminator: "P" gives 2 words, and an empty value gives 1.
  return Block{std::move(key), bytes, static_cast<std::uint16_t>(value.size() + 1), 1, {}};
}

Block StringFileInfo(std::vector<Block> strings) {
  // Neither the outer block nor the string table has a value of its own; the strings sit two
  // levels down.
  return Block{u"StringFileInfo", {}, 0, 1, {Block{u"040904b0", {}, 0, 1, std::move(strings)}}};
}

Block VarFileInfo() {
  // The value is binary, so its length is 4 bytes. Read as words it is 0x0409 and 0x04b0, the same
  // pair that the table key 040904b0 spells out.
  return Block{u"VarFileInfo", {}, 0, 1, {Block{u"Translation", {0x09, 0x04, 0xb0, 0x04}, 4, 0, {}}}};
}

Block Root(std::vector<Block> children) {
  Bytes fixed;
  // Thirteen 32-bit fields make the 52 bytes given as value length below. The first one is the
  // signature of the fixed information.
  for (std::uint32_t field : {0xFEEF04BDu, 0x10000u, 1u, 2u, 3u, 4u, 0x3Fu, 0u, 4u, 1u, 0u, 0u, 0u}) {
    AppendWord(fixed, static_cast<std::uint16_t>(field & 0xFFFF));
    AppendWord(fixed, static_cast<std::uint16_t>(field >> 16));
  }
  return Block{u"VS_VERSION_INFO", fixed, 52, 0, std::move(children)};
}

// --- Events ---------------------------------------------------------------

class RecordingSink final : public frame::ComObject<frame::IEvents> {
 public:
  // Collects the output in call order. Only Text and Tag add to it; the other events are accepted
  // without a trace.
  std::string rendered;
  frame::HRESULT Property(frame::IProperty*) override { return frame::S_OK; }
  frame::HRESULT StartOfInput(frame::IDocumentInformation*) override { return frame::S_OK; }
  frame::HRESULT EndOfInput() override { return frame::S_OK; }
  frame::HRESULT BeginSegment(frame::ISegment*) override { return frame::S_OK; }
  frame::HRESULT EndSegment() override { return frame::S_OK; }
  frame::HRESULT Text(frame::IText* text) override {
    std::u16string value;
    text->get_Text(&value);
    // Text made only of tabs and newlines is taken as indentation and written raw, so that
    // expected markup reads like the real document. Everything else, the empty string included, is
    // quoted.
    const bool layout = !value.empty() && value.find_first_not_of(u"\t\n") == std::u16string::npos;
    rendered += layout ? Narrow(value) : "'" + Narrow(value) + "'";
    return frame::S_OK;
  }
  frame::HRESULT Tag(frame::ITag* tag) override {
    std::u16string text;
    // The flags arrive as integers and turn into bool in the call of TagForm, where any non-zero
    // value counts as set.
    std::int32_t start = 0, end = 0, isInline = 0;
    tag->get_Text(&text);
    tag->get_IsStartTag(&start);
    tag->get_IsEndTag(&end);
    tag->get_IsInline(&isInline);
    rendered += TagForm(text, start, end, isInline);
    return frame::S_OK;
  }
};

// The result depends on the CDocumentState singleton, which decides about the enclosing elements.
// It outlives a single test, so callers have to reset it and set it up first.
std::string Markup(CVersionInfoResource& resource) {
  frame::ComPtr<RecordingSink> sink = frame::MakeObject<RecordingSink>();
  static const frame::ComponentInfo kComponent{};
  markup::COutputVisitor visitor(sink.Get(), kComponent, frame::IID{});
  EXPECT_EQ(resource.Accept(visitor), 0);
  return sink->rendered;
}

// --- Fixtures ---------------------------------------------------------------

class VersionFixtureTest : public testing::TestWithParam<std::string> {};

TEST_P(VersionFixtureTest, VarFileInfoFirstIsReadWithEveryEntry) {
  CVersionInfoResource resource = Read(LoadVersionInfo(GetParam(), "versioninfo_varfirst.exe"));
  const model::VersionImage& image = resource.image;
  EXPECT_TRUE(image.varFileInfoFirst);
  ASSERT_TRUE(image.fixedInfo.has_value());
  EXPECT_EQ((*image.fixedInfo)[0], 0xFEEF04BDu);
  EXPECT_EQ((*image.fixedInfo)[2], 0x00020000u);  // file version 2.0.1.7
  EXPECT_EQ((*image.fixedInfo)[3], 0x00010007u);
  ASSERT_TRUE(image.varFileInfo.has_value());
  // Sizes and optionals are checked with ASSERT, since the lines after them index or dereference
  // and must not run when the check fails.
  ASSERT_EQ(image.varFileInfo->vars.size(), 1u);
  EXPECT_EQ(image.varFileInfo->vars[0].header.key, u"Translation");
  // 1200 is 0x04b0, the second half of the table key checked below.
  EXPECT_EQ(image.varFileInfo->vars[0].value, (std::vector<std::uint16_t>{0x0409, 1200}));
  ASSERT_TRUE(image.stringFileInfo.has_value());
  ASSERT_EQ(image.stringFileInfo->tables.size(), 1u);
  const model::VersionStringTable& table = image.stringFileInfo->tables[0];
  EXPECT_EQ(table.header.key, u"040904b0");
  ASSERT_EQ(table.strings.size(), 10u);
  // The empty comments value (value length 1): its terminator is kept as a
  // padding word of the entry, so that the rebuild can write it back.
  EXPECT_EQ(table.strings[0].header.key, u"Comments");
  EXPECT_EQ(table.strings[0].header.paddingWords, 1);
  EXPECT_TRUE(table.strings[0].value.empty());
  EXPECT_EQ(table.strings[9].normalisedKey, u"productversion");
  EXPECT_EQ(table.strings[9].value, u"2.0");
}

// The order is that of the keys, not of the entries: productversion is the last of the ten entries
// in this fixture, yet comes second among the fields.
TEST_P(VersionFixtureTest, FieldsAreTheNonEmptyTranslatableValuesInTheirOrder) {
  CVersionInfoResource resource = Read(LoadVersionInfo(GetParam(), "versioninfo_varfirst.exe"));
  EXPECT_TRUE(resource.hasTranslatableFields);
  // No comments field (empty); CR becomes the piece "\n" and LF "\r".
  EXPECT_EQ(Render(resource),
            "<legalcopyright>'Line1'{\\n}{\\r}'Line2'</legalcopyright> | "
            "<productversion>'2.0'</productversion> | "
            "<productname>'Product'</productname> | "
            "<legaltrademarks>'Example is a mark <of> us'</legaltrademarks>");
  EXPECT_EQ(resource.fields[0].key, "legalcopyright");
  // The first piece of a field is its start tag, named after the normalised key.
  const auto* start = markup::AsTag(resource.fields[0].pieces.front());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->name, u"legalcopyright");
}

TEST_P(VersionFixtureTest, StringFileInfoFirstIsReadToo) {
  CVersionInfoResource resource = Read(LoadVersionInfo(GetParam(), "version_dlginit.exe"));
  EXPECT_FALSE(resource.image.varFileInfoFirst);
  EXPECT_TRUE(resource.image.varFileInfo.has_value());
  EXPECT_EQ(Render(resource), "<productname>'Beispiel'</productname>");
}

TEST_P(VersionFixtureTest, EveryTruncationIsACorruptedDocument) {
  for (const std::string file : {"versioninfo_varfirst.exe", "version_dlginit.exe"}) {
    const Bytes data = LoadVersionInfo(GetParam(), file);
    // Tries every proper prefix, from no bytes at all to one byte short. This needs fixtures whose
    // data ends with the root block, because bytes after the root are tolerated and cutting those
    // off would be accepted.
    for (std::size_t length = 0; length < data.size(); ++length) {
      try {
        Read(std::span<const std::uint8_t>(data.data(), length));
        ADD_FAILURE() << file << " cut to " << length << " bytes was accepted";
      } catch (const frame::CParserException& e) {
        // The message is compared too, so a parser exception raised for another reason does not
        // pass. Exceptions of other types escape the handler and fail the test.
        EXPECT_EQ(e.Message(), frame::kCorruptedDocumentMessage);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Architectures, VersionFixtureTest, testing::Values("x86", "x64"));

// --- Markup -----------------------------------------------------------------

TEST(VersionInfoMarkup, TheOnlyResourceMakesAWholeDocument) {
  CVersionInfoResource resource = Read(LoadVersionInfo("x64", "versioninfo_varfirst.exe"));
  // One resource in total makes this one both first and last, so it writes the opening and the
  // closing elements itself.
  markup::CDocumentState::Instance().Reset(1);
  EXPECT_EQ(Markup(resource),
            "<resources>\n"
            "\t<versioninfo>\n"
            "\t\t<legalcopyright>'Line1'{\\n}{\\r}'Line2'</legalcopyright>\n"
            "\t\t<productversion>'2.0'</productversion>\n"
            "\t\t<productname>'Product'</productname>\n"
            "\t\t<legaltrademarks>'Example is a mark <of> us'</legaltrademarks>\n"
            "\t</versioninfo>\n"
            "</resources>\n");
}

TEST(VersionInfoMarkup, WithoutFieldsAsLastResourceItClosesThePreviousGroupAndTheDocument) {
  // CompanyName is not translatable, so the resource contributes no field, but visiting it still
  // has to close what earlier resources left open.
  CVersionInfoResource resource = Read(Build(Root({StringFileInfo({String(u"CompanyName", u"Example")})})));
  EXPECT_FALSE(resource.hasTranslatableFields);
  markup::CDocumentState& state = markup::CDocumentState::Instance();
  state.Reset(2);
  // Plays the second of two resources, with a string table group left open by the first.
  state.visitedCount = 1;
  state.resourcesOpen = true;
  state.groupOpen[static_cast<int>(markup::Group::StringTables)] = true;
  EXPECT_EQ(Markup(resource), "\t</stringtable>\n</resources>\n");
  EXPECT_FALSE(state.resourcesOpen);
}

TEST(VersionInfoMarkup, AnOpenVersionGroupStaysOpenUntilTheLastResource) {
  CVersionInfoResource resource = Read(Build(Root({StringFileInfo({String(u"ProductName", u"P")})})));
  markup::CDocumentState& state = markup::CDocumentState::Instance();
  state.Reset(3);
  // Second of three: the group is already open, so no opening tags appear, and another resource
  // follows, so nothing is closed.
  state.visitedCount = 1;
  state.resourcesOpen = true;
  state.groupOpen[static_cast<int>(markup::Group::VersionInfo)] = true;
  EXPECT_EQ(Markup(resource), "\t\t<productname>'P'</productname>\n");
}

// --- Keys and values ----------------------------------------------------------

struct KeyCase {
  // Becomes the suffix of the test name, so it has to be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::vector<Block> strings;
  // The expected output of Render; empty when no field may result.
  std::string fields;
};

class VersionKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(VersionKeyTest, KeysAreNormalisedBeforeTheFieldsAreChosen) {
  CVersionInfoResource resource = Read(Build(Root({VarFileInfo(), StringFileInfo(GetParam().strings)})));
  EXPECT_EQ(Render(resource), GetParam().fields);
}

// In the last case LF turns into {\r} and CR into {\n}, as in the fixture, and no empty text piece
// may appear between a tag and a break at the edge of the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionKeyTest,
    testing::Values(
        KeyCase{"CaseIsIgnored",
                {String(u"PRODUCTNAME", u"A"), String(u"legalCopyRight", u"B")},
                "<legalcopyright>'B'</legalcopyright> | <productname>'A'</productname>"},
        // Contains "companyname" and, later in the list, "productname".
        KeyCase{"LastStandardKeyContainedWins",
                {String(u"XCompanyNameProductName", u"A")},
                "<productname>'A'</productname>"},
        KeyCase{"NonTranslatableKeysMakeNoField",
                {String(u"CompanyName", u"A"), String(u"FileDescription", u"B"), String(u"FileVersion", u"C"),
                 String(u"InternalName", u"D"), String(u"OriginalFilename", u"E"), String(u"Private", u"F")},
                ""},
        // The rebuild patches the first entry of a key: the markup shows that one.
        KeyCase{"FirstEntryOfAKeyWins",
                {String(u"Comments", u"first"), String(u"comments", u"second")},
                "<comments>'first'</comments>"},
        KeyCase{"LineBreaksAtTheEdges", {String(u"Comments", u"\nmid\r")}, "<comments>{\\r}'mid'{\\n}</comments>"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(VersionInfoRead, BlocksOfOtherKindsAndBytesAfterTheRootAreKept) {
  Block other{u"Extra", {1, 2, 3, 4}, 4, 0, {}};
  Bytes data = Build(Root({StringFileInfo({String(u"ProductName", u"P")}), other}));
  // These three bytes lie beyond the length stored in the root, so they must be neither an error
  // nor a further block.
  data.insert(data.end(), {0, 0, 0});  // alignment of the resource data
  CVersionInfoResource resource = Read(data);
  ASSERT_EQ(resource.image.otherBlocks.size(), 1u);
  // Unknown blocks are kept as raw bytes, header included: 20 bytes of header, key and padding
  // plus 4 of value here.
  EXPECT_EQ(resource.image.otherBlocks[0], Build(other));
  EXPECT_FALSE(resource.image.varFileInfo.has_value());
  EXPECT_EQ(Render(resource), "<productname>'P'</productname>");
}

// --- Damaged data ---------------------------------------------------------------

TEST(VersionInfoRead, DamagedBlockTreesAreCorruptedDocuments) {
  const Bytes sound = Build(Root({StringFileInfo({String(u"ProductName", u"P")})}));
  // Proves the undamaged tree readable first, so that each failure below comes from the one word
  // that was changed.
  ASSERT_NO_THROW(Read(sound));
  // Offsets in `sound`: root header 0, fixed info 40, StringFileInfo 92,
  // StringTable 128, the String entry 152.
  auto withWord = [&](std::size_t at, std::uint16_t value) {
    Bytes data = sound;
    data[at] = static_cast<std::uint8_t>(value & 0xFF);
    data[at + 1] = static_cast<std::uint8_t>(value >> 8);
    return data;
  };
  // The entry is the last block, so it takes the whole rest: 188 - 152 = 36 bytes.
  const std::uint16_t entryLength = static_cast<std::uint16_t>(sound.size() - 152);
  // Each case breaks one rule. The root claims 189 of 188 bytes, or 4 where its header alone takes
  // 6; the fixed information claims 20 bytes instead of 52; the entry claims 40 bytes where its
  // table has 36 left. The last two bytes are the terminator of "P", and replacing them leaves the
  // value without an end.
  const std::pair<const char*, Bytes> damaged[] = {
      {"root longer than the data", withWord(0, static_cast<std::uint16_t>(sound.size() + 1))},
      {"root shorter than a header", withWord(0, 4)},
      {"fixed information of an odd size", withWord(2, 20)},
      {"child shorter than a header", withWord(92, 3)},
      {"entry past its table", withWord(152, static_cast<std::uint16_t>(entryLength + 4))},
      {"value without terminator", withWord(sound.size() - 2, u'x')},
  };
  for (const auto& [what, data] : damaged) EXPECT_THROW(Read(data), frame::CParserException) << what;
  // The edge: an entry that ends exactly at its table's end is sound.
  EXPECT_NO_THROW(Read(withWord(152, entryLength)));
}

TEST(VersionInfoRead, OtherResourceKindsAreRefused) {
  model::CStringBlockResource strings;
  const Bytes data = Build(Root({}));
  // The command compiles with either resource type, so a mismatch shows only at run time, as an
  // exception.
  EXPECT_THROW(model::CVersionInfoCommand().Execute(data, strings), frame::CParserException);
}

}  // namespace
