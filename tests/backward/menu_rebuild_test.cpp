// Menus on the way back: the translated markup of each menu taken from the
// front of the document's pieces, paired with the menu read again from the
// source binary, checked for hotkey and shortcut problems, and rebuilt in the
// form it was read in. Rebuilt templates are decoded again with the menu
// reader; untranslated ones must come out byte for byte as the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backward/CUpdateVisitor.h"
#include "frame/Exceptions.h"
#include "image/CResourceParserImpl.h"
#include "labels/TagTests.h"
#include "model/CConversionState.h"
#include "model/menus/CMenuCommand.h"
#include "model/menus/CMenuResource.h"
#include "platform/CodePages.h"
#include "tests/support/PieceCollector.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WriteRecorder.h"

namespace {

using markup::LabelPieceList;
using model::CMenuItem;
using model::CMenuResource;
using model::ConversionMode;
using Bytes = std::vector<std::uint8_t>;

// Set on the model just before the rebuild and expected again as the language of the written
// resource, so the round-trip test also shows that the language set on the model reaches the
// writer.
constexpr std::uint16_t kTargetLanguage = 0x040C;

std::string Utf8(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}
std::u16string Wide(const std::string& text) {
  return platform::CodePages::FromUtf8(text);
}

// The pieces the writer collects from the fixture's markup.
LabelPieceList DocumentPieces(const std::string& arch, const std::string& file) {
  return testsupport::CollectPieces(testsupport::Fixture(arch, file).string());
}

// Pieces in a readable notation: tags as written, inline tags in braces,
// texts in quotes. Parse reads the same notation back.
std::string Render(const LabelPieceList& pieces) {
  // A piece that is neither a tag nor a text adds nothing. Texts are not escaped, so one that
  // holds an apostrophe would not read back through Parse. Neighbouring text pieces stay apart:
  // 'A''B' is a different result from 'AB', which matters wherever rendered labels are compared.
  std::string out;
  for (const markup::LabelPiecePtr& piece : pieces) {
    if (const auto* tag = markup::AsTag(piece))
      out += tag->IsInline() ? "{" + Utf8(tag->tagText) + "}" : Utf8(tag->tagText);
    else if (const auto* text = markup::AsText(piece))
      out += "'" + Utf8(text->text) + "'";
  }
  return out;
}

// Needs well-formed notation: pieces follow one another without gaps and each is closed by its own
// mark. For {&}'File' the first pass finds the brace at 2, makes an inline tag of "&" and moves on
// to 3; the second finds the closing quote at 8 and makes the text "File".
LabelPieceList Parse(const std::string& notation) {
  LabelPieceList pieces;
  for (std::size_t at = 0; at < notation.size();) {
    const char open = notation[at];
    // Whatever is neither < nor { counts as an opening quote. A tag ends at the first >, so an
    // attribute value must not contain one.
    const char close = open == '<' ? '>' : open == '{' ? '}' : '\'';
    const std::size_t end = notation.find(close, at + 1);
    const std::string inner = notation.substr(at + 1, end - at - 1);
    const std::string whole = notation.substr(at, end - at + 1);
    at = end + 1;
    if (open == '\'') {
      pieces.push_back(markup::MakeTextPiece(Wide(inner)));
    } else if (open == '{') {
      // Inline tags are made from the content without the braces, while the other tags below get
      // their whole text. A backslash and an n between braces stay two characters here; they
      // become a line feed when the template is written.
      pieces.push_back(markup::MakeInlineTag(Wide(inner)));
    } else {
      // The name starts after the slash of an end tag; searching from 1 would stop at that slash
      // and give an empty name. It ends at a space, a slash or the closing bracket: <item
      // id="100"> gives "item" from 1 to 5, <separator/> gives "separator".
      const bool isEnd = whole[1] == '/';
      const std::size_t from = isEnd ? 2 : 1;
      const std::string name = whole.substr(from, whole.find_first_of(" />", from) - from);
      if (isEnd)
        pieces.push_back(markup::MakeEndTag(whole, name));
      else if (whole.ends_with("/>"))
        pieces.push_back(markup::MakeStandaloneTag(whole, name));
      else
        pieces.push_back(markup::MakeStartTag(whole, name));
    }
  }
  return pieces;
}

// Replaces the first label (the pieces between an item start tag and its
// end tag) that renders as `from` by the pieces of `to`.
void Translate(LabelPieceList& pieces, const std::string& from, const std::string& to) {
  for (std::size_t start = 0; start < pieces.size(); ++start) {
    const auto* tag = markup::AsTag(pieces[start]);
    if (!tag || !markup::IsItemStartTag(*tag)) continue;
    // Tags inside the label, such as <shortcut>, do not end the search, so they belong to the
    // label. Without an item end tag the label runs to the end of the pieces.
    std::size_t end = start + 1;
    while (end < pieces.size() && !(markup::AsTag(pieces[end]) && markup::IsItemEndTag(*markup::AsTag(pieces[end]))))
      ++end;
    if (Render(LabelPieceList(pieces.begin() + start + 1, pieces.begin() + end)) != from) continue;
    // Positions are worked out again from `start` after the erase, because erasing and inserting
    // invalidate iterators. An empty `to` leaves the start and end tags side by side, which is how
    // the empty text cases are made.
    pieces.erase(pieces.begin() + start + 1, pieces.begin() + end);
    LabelPieceList replacement = Parse(to);
    pieces.insert(pieces.begin() + start + 1, replacement.begin(), replacement.end());
    return;
  }
  // A label that is not there fails the test; otherwise a misspelt `from` would leave the menu
  // untranslated and the cases that expect no messages could pass for the wrong reason.
  ADD_FAILURE() << "no label " << from;
}

// The markup of a menu model, its records depth first.
void RenderRecords(const std::vector<CMenuItem>& records, std::string& out) {
  // Appends to `out` without clearing it, which DocumentOf relies on. Nothing is added between
  // records, so a closing </menu> shows up just where a record's own pieces hold it.
  for (const CMenuItem& record : records) {
    out += Render(record.pieces);
    RenderRecords(record.children, out);
  }
}

std::string RenderMenu(const CMenuResource& menu) {
  std::string out;
  RenderRecords(menu.records, out);
  return out;
}

// The binary fields of every record, depth first.
void FieldsOf(const std::vector<CMenuItem>& records, std::vector<std::string>& out) {
  for (const CMenuItem& r : records) {
    char line[160];
    // The line has no text in it, so templates that differ in their translated texts alone give
    // equal lines. Seven fields of up to eight hex digits, the count and the labels stay below 160
    // characters.
    std::snprintf(line, sizeof line, "opt=%x cmd=%x type=%x state=%x id=%x flags=%x help=%x trailing=%u", r.optionFlags,
                  r.commandId, r.type, r.state, r.id, r.flags, r.helpId, r.trailingWordCount);
    out.push_back(line);
    // Children follow their parent without any mark of depth. A change of nesting that keeps the
    // order would not show here; the tests that compare fields compare the rendered markup as
    // well.
    FieldsOf(r.children, out);
  }
}

std::vector<std::string> FieldsOf(const CMenuResource& menu) {
  std::vector<std::string> out;
  FieldsOf(menu.records, out);
  return out;
}

// Reads a template as the image reader (the header words) and the menu
// command (the entries) do.
std::unique_ptr<CMenuResource> Decode(const Bytes& data, const std::string& id) {
  // The template does not contain its own id, so the caller passes it. It is set before the
  // entries are read and turns up in the <menu id="..."> tag of the decoded markup.
  auto menu = std::make_unique<CMenuResource>();
  menu->identifierText = id;
  menu->size = static_cast<std::uint32_t>(data.size());
  // Reads a 16-bit word with the low byte first. Past the end it gives 0 instead of reading
  // outside the data, so a template too short for its header still decodes to zero fields.
  auto word = [&](std::size_t at) -> std::uint16_t {
    return at + 2 <= data.size() ? static_cast<std::uint16_t>(data[at] | data[at + 1] << 8) : 0;
  };
  menu->version = word(0);
  // The extended header has a help id after its two words, low word first: the bytes CD AB 00 00
  // at offset 4 give 0xABCD. The standard header ends after the second word, which is kept as read
  // because it must be written back even when it is not 0.
  if (menu->IsExtended()) {
    menu->headerOffset = word(2);
    menu->helpId = word(4) | static_cast<std::uint32_t>(word(6)) << 16;
  } else {
    menu->headerSize = word(2);
  }
  // Comes last, because the header fields filled in above tell which form the entries have.
  model::CMenuCommand().Execute(data, *menu);
  return menu;
}

using Written = testsupport::WrittenResource;
using testsupport::WriteRecorder;

// One menu taken back as the conversion driver does it: a fresh menu takes
// its pieces from the front, the model takes them over and is rebuilt.
void TakeBackAndRebuild(CMenuResource& model, LabelPieceList& pieces, WriteRecorder& recorder) {
  // The fresh menu knows the markup and nothing of the binary; types, ids and flags come from
  // `model`, which was read from the source. That is why the translation is copied into `model`
  // and not the other way round.
  CMenuResource fresh;
  fresh.identifierText = model.identifierText;
  fresh.LoadFromMarkup(pieces);
  model.CopyTranslation(fresh);
  model.targetLanguage = kTargetLanguage;
  backward::CUpdateVisitor visitor(recorder);
  // Zero is also expected for a menu that is passed over without being written, so tests that need
  // output have to look at the recorder.
  EXPECT_EQ(model.Accept(visitor), 0);
}

// The model is changed in place by the rebuild, while the bytes stay as they were read and serve
// as the expected result.
struct SourceMenu {
  std::unique_ptr<CMenuResource> model;
  Bytes data;
};

// Every menu of a fixture, read as forward conversion reads it.
std::vector<SourceMenu> ReadMenus(const std::string& arch, const std::string& file) {
  // The reader must be initialised and its resources enumerated before a buffer can be asked for.
  // It lives as long as this function, so whatever is returned has to be copied out of it.
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(testsupport::Fixture(arch, file).u16string()), frame::S_OK);
  reader.EnumerateResources();
  std::vector<SourceMenu> menus;
  for (auto& entry : reader.Resources()) {
    if (entry->Kind() != model::ResourceKind::Menu) continue;
    EXPECT_EQ(reader.GetResourceBuffer(*entry), 0);
    // ResourceData names no entry, so its bytes are copied straight after GetResourceBuffer has
    // loaded this one. The cast holds because the kind was checked above.
    SourceMenu menu{std::make_unique<CMenuResource>(static_cast<const CMenuResource&>(*entry)),
                    Bytes(reader.ResourceData().begin(), reader.ResourceData().end())};
    model::CMenuCommand().Execute(menu.data, *menu.model);
    menus.push_back(std::move(menu));
  }
  return menus;
}

// After Convert the models in `sources` already carry the translation; their `data` is still the
// untouched source.
struct Conversion {
  std::vector<SourceMenu> sources;
  WriteRecorder recorder;
  LabelPieceList rest;  // the pieces left after the menus took theirs
  std::vector<std::string> messages;

  // The rebuilt template of menu `id`, decoded again.
  std::unique_ptr<CMenuResource> Rebuilt(const std::string& id) const {
    // Takes the first written resource with that name, which is the id text without any
    // decoration, for example "128".
    for (const Written& w : recorder.written)
      if (w.name == id) return Decode(w.data, id);
    ADD_FAILURE() << "menu " << id << " not written";
    // An empty menu instead of null lets callers dereference the result, so the test goes on to
    // report its other failures.
    return std::make_unique<CMenuResource>();
  }
};

using Translation = std::function<void(LabelPieceList&)>;

std::unique_ptr<Conversion> Convert(const std::string& arch, const std::string& file, ConversionMode mode,
                                    const Translation& translate = {}) {
  // Should a rebuild throw, no Conversion is returned and the recorder goes with it.
  auto conversion = std::make_unique<Conversion>();
  // The conversion state is one shared instance that also holds the mode, so it is started before
  // anything is read or rebuilt.
  model::CConversionState::Instance().Start(mode);
  conversion->rest = DocumentPieces(arch, file);
  // Must come before the menus take their pieces, since Translate can find a label only while it
  // is still in the list.
  if (translate) translate(conversion->rest);
  conversion->sources = ReadMenus(arch, file);
  // Markup and binary are paired by order alone: the first menu read takes the first menu's
  // pieces, the next one what then stands in front.
  for (SourceMenu& menu : conversion->sources) TakeBackAndRebuild(*menu.model, conversion->rest, conversion->recorder);
  // Copied while they still belong to this conversion; the shared state is used again by the next
  // one.
  for (const std::u16string& message : model::CConversionState::Instance().Messages())
    conversion->messages.push_back(Utf8(message));
  return conversion;
}

// --- Untranslated round trips -------------------------------------------

struct FixtureArch {
  const char* arch;
  const char* file;
};

class MenuRoundTripTest : public testing::TestWithParam<FixtureArch> {};

TEST_P(MenuRoundTripTest, UntranslatedMenusAreWrittenAsRead) {
  auto conversion = Convert(GetParam().arch, GetParam().file, ConversionMode::Write);
  // Without this check a fixture in which no menu is found would pass, as the loop below would
  // have nothing to compare.
  ASSERT_FALSE(conversion->sources.empty());
  // The loop pairs both lists by index, so their sizes must agree before it starts.
  ASSERT_EQ(conversion->recorder.written.size(), conversion->sources.size());
  for (std::size_t i = 0; i < conversion->sources.size(); ++i) {
    const Written& written = conversion->recorder.written[i];
    const SourceMenu& source = conversion->sources[i];
    // 4 is RT_MENU, the resource type number of menus in Windows.
    EXPECT_EQ(written.type, 4);
    EXPECT_EQ(written.name, source.model->identifierText);
    EXPECT_EQ(written.language, kTargetLanguage);
    // Every extended entry is padded to the next 4-byte boundary when it is
    // written; compilers leave out the padding of the last one.
    Bytes expected = source.data;
    // Templates consist of 16-bit words, so the remainder is 0 or 2 and two zero bytes are enough:
    // a source of 50 bytes is expected as 52. Standard templates have no padding and are compared
    // unchanged.
    if (source.model->IsExtended() && expected.size() % 4 == 2) expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(written.data, expected) << written.name;
  }
  EXPECT_EQ(conversion->messages, std::vector<std::string>{});
  // Each menu took its own pieces; the group tags stay for the other kinds.
  EXPECT_TRUE(Render(conversion->rest).starts_with("<resources><menus></menus>")) << Render(conversion->rest);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MenuRoundTripTest,
                         testing::Values(FixtureArch{"x86", "menus.exe"}, FixtureArch{"x64", "menus.exe"},
                                         FixtureArch{"x86", "menus_worked_example.exe"},
                                         FixtureArch{"x64", "menus_edge_cases.exe"},
                                         FixtureArch{"x86", "menus_edge_cases.exe"},
                                         FixtureArch{"x64", "menus_translation.exe"},
                                         FixtureArch{"x86", "menus_translation.exe"}),
                         [](const testing::TestParamInfo<FixtureArch>& info) {
                           // Test names may not contain dots, so x86 and menus.exe become
                           // x86_menus_exe. The architecture is part of the name because the same
                           // file occurs under both.
                           std::string name = std::string(info.param.arch) + "_" + info.param.file;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// Templates no resource compiler writes: each is read, taken back
// untranslated and must be written again byte for byte.
struct TemplateCase {
  const char* name;
  Bytes bytes;
};

// Each call returns the builder itself, so a template reads as one chain. The `.bytes` at its end
// is copied into the case while the temporary builder still lives.
struct TemplateBuilder {
  Bytes bytes;
  // Low byte first: 0x1234 is stored as 34 12.
  TemplateBuilder& Word(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  // Low word first: 0x12345 is stored as the words 0x2345 and 0x0001.
  TemplateBuilder& Dword(std::uint32_t v) { return Word(static_cast<std::uint16_t>(v)).Word(v >> 16); }
  // The closing zero word is written for an empty text too, so such a text still takes two bytes.
  TemplateBuilder& Sz(std::u16string_view text) {
    for (char16_t c : text) Word(c);
    return Word(0);
  }
  // A standard entry is not padded, so the next one starts right after the text. Flag 0x80 marks
  // the last entry of its level.
  TemplateBuilder& Item(std::uint16_t flags, std::uint16_t id, std::u16string_view text) {
    return Word(flags).Word(id).Sz(text);
  }
  // A standard pop-up has flag 0x10 and no id word. The entries added next are its children, up to
  // and including the one with 0x80.
  TemplateBuilder& Popup(std::uint16_t flags, std::u16string_view text) { return Word(flags | 0x10).Sz(text); }
  TemplateBuilder& ExItem(std::uint32_t type, std::uint32_t id, std::uint16_t flags, std::u16string_view text,
                          std::uint32_t state = 0) {
    // State comes second in the template though it is the last parameter. The 14 bytes before the
    // text make "Cut" end at 22, padded to 24, while "Zoom" ends at 24 and needs nothing. Padding
    // is counted from the start of the template, which agrees because the extended header has 8
    // bytes.
    Dword(type).Dword(state).Dword(id).Word(flags).Sz(text);
    while (bytes.size() % 4) bytes.push_back(0);
    // Flag 0x01 marks an extended pop-up, the one kind of entry that has a help id; it stands
    // after the padding and so on a 4-byte boundary.
    if (flags & 1) Dword(0x1234);
    return *this;
  }
};

// The pieces forward conversion sends for one menu, in a document of its own.
LabelPieceList DocumentOf(const CMenuResource& menu) {
  // Going through the notation gives new pieces instead of sharing the model's own. The group tags
  // around the menu show later whether it took too much or too little.
  std::string notation = "<resources><menus>";
  RenderRecords(menu.records, notation);
  return Parse(notation + "</menus></resources>");
}

class MenuTemplateRoundTripTest : public testing::TestWithParam<TemplateCase> {};

TEST_P(MenuTemplateRoundTripTest, IsWrittenAsRead) {
  model::CConversionState::Instance().Start(ConversionMode::Write);
  std::unique_ptr<CMenuResource> menu = Decode(GetParam().bytes, "7");
  LabelPieceList pieces = DocumentOf(*menu);
  WriteRecorder recorder;
  TakeBackAndRebuild(*menu, pieces, recorder);
  // Stops here if nothing was written, because the next line reads the first element.
  ASSERT_EQ(recorder.written.size(), 1u);
  // Compared without the allowance for padding that the fixture test makes. ExtendedFields has 142
  // bytes: its last entry ends at 140, and the trailing word after it must come back with no
  // padding behind it.
  EXPECT_EQ(recorder.written[0].data, GetParam().bytes);
  EXPECT_EQ(Render(pieces), "<resources><menus></menus></resources>");
}

INSTANTIATE_TEST_SUITE_P(
    Templates, MenuTemplateRoundTripTest,
    testing::Values(
        // A header alone, with a header size word that is not 0.
        TemplateCase{"EmptyMenu", TemplateBuilder().Word(0).Word(6).bytes},
        // Grayed, checked and break bits are kept; ids 0 and 65535.
        TemplateCase{"OtherOptionBits", TemplateBuilder()
                                            .Word(0)
                                            .Word(0)
                                            .Popup(0x80 | 0x01, u"&A")
                                            .Item(0x08, 0, u"B")
                                            .Item(0x80 | 0x40, 0xFFFF, u"C")
                                            .bytes},
        // Words after the last top-level pop-up, and after a last command
        // entry, written back with their values.
        TemplateCase{"TrailingZeroWordAfterPopup",
                     TemplateBuilder().Word(0).Word(0).Popup(0x80, u"&File").Item(0x80, 1, u"&New").Word(0).bytes},
        TemplateCase{"TrailingWordsAfterCommand",
                     TemplateBuilder().Word(0).Word(0).Item(0x80, 5, u"Go").Word(0).Word(0x1234).bytes},
        // Pop-ups nested three deep, each the last of its level.
        TemplateCase{"NestedLastPopups", TemplateBuilder()
                                             .Word(0)
                                             .Word(0)
                                             .Popup(0x80, u"A")
                                             .Popup(0x80, u"B")
                                             .Popup(0x80, u"C")
                                             .Item(0x80, 9, u"D")
                                             .bytes},
        // Extended: header words, states, an extended separator that has a
        // text, padding after odd and even texts, a trailing word.
        TemplateCase{"ExtendedFields", TemplateBuilder()
                                           .Word(1)
                                           .Word(4)
                                           .Dword(0xABCD)
                                           .ExItem(0, 10, 0x01, u"&Edit", 3)
                                           .ExItem(0x800, 0, 0, u"sep")
                                           .ExItem(0, 0x12345, 0x80, u"Cut")
                                           .ExItem(0, 0xFFFFFFFF, 0x81, u"View")
                                           .ExItem(0, 12, 0x80, u"Zoom")
                                           .Word(0)
                                           .bytes}),
    [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

// Nothing can rebuild a menu whose first word names neither form: it is
// written back as read, and a translation that would change it fails.
TEST(MenuRebuildTest, MenuOfNeitherFormIsWrittenBackAsReadOrRefused) {
  TemplateBuilder t;
  t.Word(2).Word(0).Item(0x80, 1, u"A");
  std::unique_ptr<CMenuResource> menu = Decode(t.bytes, "7");
  ASSERT_EQ(menu->version, 2);  // read as a standard menu, as the reader does for any other first word
  LabelPieceList pieces = DocumentOf(*menu);
  WriteRecorder recorder;
  TakeBackAndRebuild(*menu, pieces, recorder);
  ASSERT_EQ(recorder.written.size(), 1u);
  EXPECT_EQ(recorder.written[0].data, t.bytes);

  std::unique_ptr<CMenuResource> translated = Decode(t.bytes, "7");
  LabelPieceList changed = DocumentOf(*translated);
  Translate(changed, "'A'", "'B'");
  WriteRecorder refused;
  EXPECT_THROW(TakeBackAndRebuild(*translated, changed, refused), frame::CVerificationException);
  EXPECT_TRUE(refused.written.empty());
}

// --- Translations ---------------------------------------------------------

TEST(MenuRebuildTest, TranslatedTextsGrowAndShrinkInBothForms) {
  for (const char* arch : {"x86", "x64"}) {
    // Both menus of the fixture are translated in one run. Labels not named here, such as 'Save
    // '{&}'As', must come back as they were.
    auto conversion = Convert(arch, "menus_translation.exe", ConversionMode::Write, [](LabelPieceList& pieces) {
      Translate(pieces, "{&}'File'", "{&}'Fichier'");
      Translate(pieces, "{&}'Open'<shortcut>'Ctrl'{+}'O'</shortcut>",
                "{&}'Ouvrir un document existant'<shortcut>'Ctrl'{+}'Maj'{+}'O'</shortcut>");
      Translate(pieces, "{&}'Close'", "'F'{&}'.'");
      Translate(pieces, "'Line'{\\n}'Break'", "'Ligne'{\\n}'cassée'");
      Translate(pieces, "'Save & Exit'", "'Sauver & Quitter'");
      Translate(pieces, "{&}'Tools'", "{&}'Outils'");  // extended pop-ups: even to odd text length
      Translate(pieces, "'View'", "'Vue'");            // and back
    });
    EXPECT_EQ(conversion->messages, std::vector<std::string>{}) << arch;

    const std::unique_ptr<CMenuResource> standard = conversion->Rebuilt("128");
    // Comparing the complete markup covers the nesting too: the two </menu> after the separator
    // close Recent and then File. Pop-ups of a standard menu have no id, so their items show none.
    EXPECT_EQ(RenderMenu(*standard),
              "<menu id=\"128\">"
              "<item>{&}'Fichier'</item><menu>"
              "<item id=\"100\">{&}'Ouvrir un document existant'<shortcut>'Ctrl'{+}'Maj'{+}'O'</shortcut></item>"
              "<item id=\"101\">'F'{&}'.'</item>"
              "<item id=\"102\">'Save '{&}'As'</item>"
              "<item>{&}'Recent'</item><menu>"
              "<item id=\"103\">{&}'One'</item>"
              "<separator/></menu>"
              "</menu>"
              "<item>{&}'Edit'</item><menu>"
              "<item id=\"205\">{&}'Undo'<shortcut>'Ctrl'{+}'Z'{,}'Alt'{+}'Backspace'</shortcut></item>"
              "<item id=\"206\">'Ligne'{\\n}'cassée'</item>"
              "<item id=\"207\">'Sauver & Quitter'</item></menu>"
              "</menu>")
        << arch;
    // The model has the translation by now, but the lines hold no texts, so this proves that new
    // text lengths left ids, flags and nesting words alone. Index 0 relies on menu 128 being read
    // first.
    EXPECT_EQ(FieldsOf(*standard), FieldsOf(*conversion->sources[0].model)) << arch;

    const std::unique_ptr<CMenuResource> extended = conversion->Rebuilt("129");
    // Extended pop-ups have ids, so these items show them. In the last shortcut {+} is the
    // separator and '+' the key itself.
    EXPECT_EQ(RenderMenu(*extended),
              "<menu id=\"129\">"
              "<item id=\"300\">{&}'Outils'</item><menu>"
              "<item id=\"301\">'Cu'{&}'t'<shortcut>'Ctrl'{+}'X'</shortcut></item>"
              "<separator/>"
              "<item id=\"302\">'Vue'</item><menu>"
              "<item id=\"303\">{&}'Zoom'<shortcut>'Ctrl'{+}'+'</shortcut></item></menu>"
              "</menu>"
              "</menu>")
        << arch;
    EXPECT_EQ(FieldsOf(*extended), FieldsOf(*conversion->sources[1].model)) << arch;
  }
}

TEST(MenuRebuildTest, TextPiecesAndEscapesAreWrittenInBinaryForm) {
  auto conversion = Convert("x64", "menus_translation.exe", ConversionMode::Write, [](LabelPieceList& pieces) {
    Translate(pieces, "'Save & Exit'", "'A & B'");
    Translate(pieces, "'Line'{\\n}'Break'", "'C'{\\n}'D'{\\r}'E'");
  });
  const Bytes& data = conversion->recorder.written[0].data;
  // Turns the text into bytes, low byte first, and looks for them anywhere in the template.
  auto contains = [&](std::u16string_view text) {
    Bytes needle;
    for (char16_t c : text)
      needle.insert(needle.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    return std::search(data.begin(), data.end(), needle.begin(), needle.end()) != data.end();
  };
  // The lengths are given because a string_view made from the bare literal would stop before the
  // zero. With the terminator included, the match also proves that the text ends there. A plain
  // ampersand is doubled, since a single one marks a hotkey.
  EXPECT_TRUE(contains(std::u16string_view(u"A && B\0", 7)));
  EXPECT_TRUE(contains(std::u16string_view(u"C\nD\rE\0", 6)));
}

// The translations are applied in the order given, and the messages must match in full, in number
// and in order.
struct HotkeyCase {
  const char* name;
  ConversionMode mode;
  std::vector<std::pair<std::string, std::string>> translations;
  const char* expectedLabel;  // the rebuilt label of the entry that matters, or null
  std::vector<std::string> messages;
};

class MenuTranslationCheckTest : public testing::TestWithParam<HotkeyCase> {};

TEST_P(MenuTranslationCheckTest, RebuildsAndReports) {
  const HotkeyCase& c = GetParam();
  auto conversion = Convert("x86", "menus_translation.exe", c.mode, [&](LabelPieceList& pieces) {
    for (const auto& [from, to] : c.translations) Translate(pieces, from, to);
  });
  EXPECT_EQ(conversion->messages, c.messages);
  // The label is looked for as a part of the rendered menu, so it may include neighbouring tags to
  // pin down where it stands.
  if (c.expectedLabel) {
    EXPECT_NE(RenderMenu(*conversion->Rebuilt("128")).find(c.expectedLabel), std::string::npos);
  }
}

// The complete labels of entries 100 and 205, shortcuts included, because Translate compares whole
// labels.
const std::string kOpen = "{&}'Open'<shortcut>'Ctrl'{+}'O'</shortcut>";
const std::string kUndo = "{&}'Undo'<shortcut>'Ctrl'{+}'Z'{,}'Alt'{+}'Backspace'</shortcut>";

// Untranslated, File holds the hotkeys O, C, A and R, its pop-up Recent holds O and Edit holds U,
// without a clash because levels are checked apart. One changed label is therefore enough for one
// alert: "oben" on entry 101 meets the O of entry 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuTranslationCheckTest,
    testing::Values(
        // Only the first hotkey marker of a label survives in write mode.
        HotkeyCase{"ExtraMarkerDroppedInWriteMode",
                   ConversionMode::Write,
                   {{"'Save '{&}'As'", "{&}'Save '{&}'As'"}},
                   "<item id=\"102\">{&}'Save As'</item>",
                   {}},
        HotkeyCase{"ExtraMarkerKeptInPreview",
                   ConversionMode::Preview,
                   {{"'Save '{&}'As'", "{&}'Save '{&}'As'"}},
                   "<item id=\"102\">{&}'Save '{&}'As'</item>",
                   {}},
        // "o" and "O" in one pop-up are one hotkey.
        HotkeyCase{"DuplicateHotkeyInOnePopup",
                   ConversionMode::Write,
                   {{"{&}'Close'", "{&}'oben'"}},
                   nullptr,
                   {"Alert: Hotkey 'O' character has been duplicated(menu resource id = 128\n"
                    "control 'item' id = '100',control 'item' id = '101').\n"}},
        HotkeyCase{"SameHotkeyInTwoPopups", ConversionMode::Write, {{kUndo, "{&}'Oups'"}}, nullptr, {}},
        // A pop-up entry has no id attribute. The deeper level is reported
        // first.
        HotkeyCase{"PopupSharesHotkeyWithCommand",
                   ConversionMode::Write,
                   {{"{&}'Recent'", "{&}'Copies'"}},
                   nullptr,
                   {"Alert: Hotkey 'C' character has been duplicated(menu resource id = 128\n"
                    "control 'item' id = '101',control 'item').\n"}},
        HotkeyCase{"DeeperLevelReportedFirst",
                   ConversionMode::Write,
                   {{"{&}'File'", "{&}'Edit'"}, {"'Line'{\\n}'Break'", "{&}'Umbruch'"}},
                   nullptr,
                   {"Alert: Hotkey 'U' character has been duplicated(menu resource id = 128\n"
                    "control 'item' id = '205',control 'item' id = '206').\n",
                    "Alert: Hotkey 'E' character has been duplicated(menu resource id = 128\n"
                    "control 'item',control 'item').\n"}},
        // A marker with no character after it in the label.
        HotkeyCase{"MarkerAtTheEnd",
                   ConversionMode::Write,
                   {{"{&}'Close'", "'Close'{&}"}},
                   "<item id=\"101\">'Close'{&}</item>",
                   {"Alert: Invalid hotkey character at the end of text(menu resource id = 128\n"
                    "control 'item' id = '101').\n"}},
        HotkeyCase{"MarkerBeforeTheShortcut",
                   ConversionMode::Write,
                   {{kOpen, "'Open'{&}<shortcut>'Ctrl'{+}'O'</shortcut>"}},
                   nullptr,
                   {"Alert: Invalid hotkey character at the end of text(menu resource id = 128\n"
                    "control 'item' id = '100').\n"}},
        // Shortcuts are compared whole and with their case; "," separates two.
        HotkeyCase{"DuplicateShortcutAcrossPopups",
                   ConversionMode::Write,
                   {{kUndo, "{&}'Undo'<shortcut>'Ctrl'{+}'O'</shortcut>"}},
                   nullptr,
                   {"Alert: Shortcut key 'Ctrl+O' string has been duplicated(menu resource id = 128\n"
                    "control 'item' id = '100',control 'item' id = '205').\n"}},
        HotkeyCase{"ShortcutCaseMatters",
                   ConversionMode::Write,
                   {{kUndo, "{&}'Undo'<shortcut>'CTRL'{+}'O'</shortcut>"}},
                   nullptr,
                   {}},
        HotkeyCase{"SecondShortcutOfAListDuplicated",
                   ConversionMode::Write,
                   {{"'Line'{\\n}'Break'", "'Line'<shortcut>'Alt'{+}'Backspace'</shortcut>"}},
                   "<item id=\"206\">'Line'<shortcut>'Alt'{+}'Backspace'</shortcut></item>",
                   {"Alert: Shortcut key 'Alt+Backspace' string has been duplicated(menu resource id = 128\n"
                    "control 'item' id = '205',control 'item' id = '206').\n"}},
        // Empty texts only alert; an empty top-level text is shown as the
        // placeholder in preview.
        HotkeyCase{"EmptyPopupTextInPreview",
                   ConversionMode::Preview,
                   {{"{&}'File'", ""}},
                   "<item>'Click here to view pop-up Menu'</item>",
                   {"Alert: There is no text between the opening and the closing tag (menu resource  id = 128\n"
                    "control 'item').\n"}},
        HotkeyCase{"EmptyPopupTextInWriteMode",
                   ConversionMode::Write,
                   {{"{&}'File'", ""}},
                   "<menu id=\"128\"><item></item><menu>",
                   {"Alert: There is no text between the opening and the closing tag (menu resource  id = 128\n"
                    "control 'item').\n"}},
        HotkeyCase{"EmptyNestedTextInPreviewGetsNoPlaceholder",
                   ConversionMode::Preview,
                   {{"{&}'Recent'", ""}},
                   "<item></item><menu><item id=\"103\">",
                   {"Alert: There is no text between the opening and the closing tag (menu resource  id = 128\n"
                    "control 'item').\n"}}),
    [](const testing::TestParamInfo<HotkeyCase>& info) { return info.param.name; });

TEST(MenuRebuildTest, OverlongTextFailsInWriteModeAndIsCutInPreview) {
  // The quotes are part of the searched text, so a result of 255 or 257 characters would not
  // match.
  const std::string exact = "'" + std::string(256, 'x') + "'";
  const std::string over = "'" + std::string(257, 'x') + "'";

  auto fits = Convert("x64", "menus_translation.exe", ConversionMode::Write,
                      [&](LabelPieceList& pieces) { Translate(pieces, "{&}'Close'", exact); });
  EXPECT_NE(RenderMenu(*fits->Rebuilt("128")).find(exact), std::string::npos);

  // Caught by hand because the message is compared too. The exception leaves Convert before it
  // returns, so there is no conversion to look at afterwards.
  try {
    Convert("x64", "menus_translation.exe", ConversionMode::Write,
            [&](LabelPieceList& pieces) { Translate(pieces, "{&}'Close'", over); });
    FAIL() << "no exception";
  } catch (const frame::CVerificationException& e) {
    EXPECT_STREQ(
        e.what(),
        "Error: Length of translated text is longer than the allowed 256 characters (menu id = 128 ,control "
        "name = 'item' & id = 101).\n\nPlease run the tag verification plug-in for more detailed information.");
  }

  // The same text that fails in write mode is cut to 256 characters in preview, and without any
  // message.
  auto cut = Convert("x64", "menus_translation.exe", ConversionMode::Preview,
                     [&](LabelPieceList& pieces) { Translate(pieces, "{&}'Close'", over); });
  EXPECT_EQ(cut->messages, std::vector<std::string>{});
  EXPECT_NE(RenderMenu(*cut->Rebuilt("128")).find("<item id=\"101\">" + exact + "</item>"), std::string::npos);
}

// Markup cut anywhere (the tag check rejects it before this runs, but the
// models must stay safe): the menus are still taken back, and whatever is
// written reads back as a template.
TEST(MenuRebuildTest, EveryTruncationOfTheMarkupIsHandledSafely) {
  const LabelPieceList all = DocumentPieces("x64", "menus_translation.exe");
  // Both ends are included: length 0 leaves the menus no pieces at all, and the full length is the
  // uncut document.
  for (std::size_t length = 0; length <= all.size(); ++length) {
    model::CConversionState::Instance().Start(ConversionMode::Write);
    // A copy for each length, because the menus remove what they take.
    LabelPieceList pieces(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    WriteRecorder recorder;
    // The menus are read again for each length, since a rebuild changes the models. They share one
    // list of pieces, so the second starts with whatever the first left.
    for (SourceMenu& menu : ReadMenus("x64", "menus_translation.exe")) {
      // The try is inside the loop so that a menu that fails does not keep the next one from being
      // tried.
      try {
        TakeBackAndRebuild(*menu.model, pieces, recorder);
      } catch (const frame::CVerificationException&) {
        // an entry left without text
      }
    }
    // Checks that the written templates can be read, not what they contain; a run that wrote
    // nothing passes.
    for (const Written& w : recorder.written) EXPECT_NO_THROW(Decode(w.data, w.name)) << "cut to " << length;
  }
}

}  // namespace
