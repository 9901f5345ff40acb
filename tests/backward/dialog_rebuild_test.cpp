// Dialogs and their dialog init data from translated markup back to binary:
// taking each dialog's pieces from the collected markup, collecting the
// translated texts (undoing what the markup made of them, hotkey alerts,
// empty and over-long texts), and the rebuilt templates and dialog init
// data, decoded again with the dialog reader: untranslated they come back as
// the source, translated with exactly the translated texts.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "backward/CUpdateVisitor.h"
#include "frame/Exceptions.h"
#include "forward/ExtractResources.h"
#include "image/CResourceParserImpl.h"
#include "model/CConversionState.h"
#include "model/ResourceFactory.h"
#include "model/dialogs/CDialogCommand.h"
#include "model/dialogs/CDialogItem.h"
#include "model/dialogs/CDialogResource.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "platform/CodePages.h"
#include "tests/support/PieceCollector.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WriteRecorder.h"

namespace {

using model::CConversionState;
using model::CDialogItem;
using model::ConversionMode;
using model::DialogControl;
using model::DialogTemplateHeader;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::u16string>;
using Lines = std::vector<std::string>;

// 0x0407 is the Windows language identifier for German (Germany). ConvertDialogs sets it on each
// dialog it converts, and the tests expect it on the dialog init data as well as on the template.
constexpr std::uint16_t kTargetLanguage = 0x0407;
// The standard resource type numbers: 5 is RT_DIALOG and 240 is RT_DLGINIT, the type holding the
// initial items of combo and list boxes. Find tells a dialog from its init data by them, as both
// are written under the same name.
constexpr std::uint16_t kDialogType = 5;
constexpr std::uint16_t kDialogInitType = 240;

std::string Utf8(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}

using testsupport::WrittenResource;
using RecordingTarget = testsupport::WriteRecorder;

// Every field of a header or control, readable in a failure.
std::string Describe(const DialogTemplateHeader& h) {
  // An absent menu, class or title prints as "-", while a title that is there is put in quotes. An
  // empty title therefore reads '' and differs from a missing one. Whether the template was in the
  // standard or the extended form is not printed, so a header can be compared across the two.
  std::string out = "help " + std::to_string(h.helpId) + " style " + std::to_string(h.style) + " ex " +
                    std::to_string(h.extendedStyle) + " count " + std::to_string(h.controlCount) + " rect " +
                    std::to_string(h.x) + "," + std::to_string(h.y) + "," + std::to_string(h.width) + "," +
                    std::to_string(h.height) + " menu " + (h.menuName ? Utf8(*h.menuName) : "-") + "/" +
                    std::to_string(h.menuOrdinal) + " class " + (h.className ? Utf8(*h.className) : "-") + "/" +
                    std::to_string(h.classOrdinal) + " title " + (h.title ? "'" + Utf8(*h.title) + "'" : "-");
  // The font fields are printed only for a template that has a font; without one their values are
  // not compared.
  if (h.HasFont())
    out += " font " + std::to_string(h.pointSize) + "," + std::to_string(h.weight) + "," + std::to_string(h.italic) +
           "," + std::to_string(h.charSet) + "," + Utf8(h.typeface);
  return out;
}

// The index in the template comes first, so a control that changed its place fails the comparison
// even if its other fields agree. Creation data is printed as decimal bytes: 0xA 0xB 0xC gives
// "10.11.12.".
std::string Describe(const DialogControl& c) {
  std::string data;
  for (std::uint8_t b : c.creationData) data += std::to_string(b) + ".";
  return "#" + std::to_string(c.templateIndex) + " help " + std::to_string(c.helpId) + " style " +
         std::to_string(c.style) + " ex " + std::to_string(c.extendedStyle) + " rect " + std::to_string(c.x) + "," +
         std::to_string(c.y) + "," + std::to_string(c.width) + "," + std::to_string(c.height) + " id " +
         std::to_string(c.idHigh) + ":" + std::to_string(c.id) + " class " + (c.className ? Utf8(*c.className) : "-") +
         "/" + std::to_string(c.classOrdinal) + " title " + (c.title ? "'" + Utf8(*c.title) + "'" : "-") + "/" +
         std::to_string(c.titleOrdinal) + " data " + data;
}

// The controls of a parsed dialog in template order.
Lines ControlsInTemplateOrder(const CDialogItem& dialog) {
  // Sorting works on a copy because the dialog is const and its emission list need not be in
  // template order. Two dialogs can be compared line by line only after both lists are brought
  // into that order.
  std::vector<DialogControl> controls = dialog.emission;
  CDialogItem::SortByTemplateIndex(controls);
  Lines lines;
  for (const DialogControl& c : controls) lines.push_back(Describe(c));
  return lines;
}

// Inline tags are shown in braces, other tags as they are and texts in quotes, so a text that
// happens to look like a tag still reads differently. A piece that is neither tag nor text gives
// no line.
Lines DescribePieces(const markup::LabelPieceList& pieces) {
  Lines lines;
  for (const markup::LabelPiecePtr& piece : pieces) {
    if (const markup::CTagLabelPiece* tag = markup::AsTag(piece))
      lines.push_back(tag->IsInline() ? "{" + Utf8(tag->tagText) + "}" : Utf8(tag->tagText));
    else if (const markup::CTextLabelPiece* text = markup::AsText(piece))
      lines.push_back("'" + Utf8(text->text) + "'");
  }
  return lines;
}

// The written bytes go through the same ParseDialog that reads source templates, so the result has
// header, controls and pieces to compare with a source record.
CDialogItem Decode(const WrittenResource& written) {
  CDialogItem item;
  item.ParseDialog(written.data, written.name, written.language);
  return item;
}

// The source resources' data by identifier, straight from the binary.
std::map<std::string, Bytes> SourceData(const std::string& path, model::ResourceKind kind) {
  // The path is widened one char at a time, which is right for ASCII paths only.
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(std::u16string(path.begin(), path.end())), frame::S_OK);
  reader.EnumerateResources();
  std::map<std::string, Bytes> out;
  for (const auto& r : reader.Resources()) {
    if (r->Kind() != kind) continue;
    // The buffer belongs to the reader and is filled for one resource at a time, so the bytes are
    // copied out before the next resource is fetched. Two resources of this kind with the same
    // identifier would share one entry, and the later one would stay.
    EXPECT_EQ(reader.GetResourceBuffer(*r), 0);
    out[r->identifierText].assign(reader.ResourceData().begin(), reader.ResourceData().end());
  }
  return out;
}

// What a conversion started from and what it wrote. The sources are copies, so they stay valid
// after the reader that owned the resources is gone.
struct Conversion {
  std::map<std::string, CDialogItem> sources;  // the model's records before the translation
  std::vector<WrittenResource> written;
};

// The dialogs' part of a backward conversion of `path` with `pieces`, as the
// writer's driver runs it: the model built again, then for every dialog a
// fresh model takes its pieces from the front, the source takes them over and
// the update visitor writes it. Every dialog is offered the pieces, skipped
// ones too.
Conversion ConvertDialogs(const std::string& path, markup::LabelPieceList pieces,
                          ConversionMode mode = ConversionMode::Write) {
  // The conversion state is one shared instance. Starting it first drops the messages of an
  // earlier test, so those found afterwards come from this conversion.
  CConversionState::Instance().Start(mode);
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(std::u16string(path.begin(), path.end())), frame::S_OK);
  reader.EnumerateResources();
  EXPECT_EQ(forward::ExtractResources(reader, false), frame::S_OK);
  Conversion out;
  RecordingTarget target;
  for (const auto& resource : reader.Resources()) {
    if (resource->Kind() != model::ResourceKind::Dialog) continue;
    auto& dialog = static_cast<model::CDialogResource&>(*resource);
    // The record is copied before CopyTranslation changes the dialog; a copy taken later would
    // compare the result with itself.
    out.sources.emplace(dialog.identifierText, dialog.items.front());
    std::unique_ptr<model::CResource> fresh = model::WithIdentityOnly(dialog);
    // Loading removes the pieces it takes from the front of the list, so the next dialog finds its
    // own there. The list is passed to this function by value, which leaves the caller's list
    // whole.
    fresh->LoadFromMarkup(pieces);
    dialog.CopyTranslation(*fresh);
    // The language has to be set before the visitor runs, since the resources are written under
    // it.
    dialog.targetLanguage = kTargetLanguage;
    backward::CUpdateVisitor visitor(target);
    EXPECT_EQ(dialog.Accept(visitor), 0);
  }
  out.written = std::move(target.written);
  return out;
}

// `pieces` with the text pieces found in `translations` replaced.
markup::LabelPieceList Translate(const markup::LabelPieceList& pieces,
                                 const std::map<std::u16string, std::u16string>& translations) {
  // A piece is replaced when its whole text equals a key, and so is each further piece with the
  // same text. Hotkey markers are pieces of their own, so the key for "&OK" is "OK". Pieces
  // without a translation are shared with the input list, while a translated one is a new piece,
  // so the input keeps its texts.
  markup::LabelPieceList out;
  for (const markup::LabelPiecePtr& piece : pieces) {
    const markup::CTextLabelPiece* text = markup::AsText(piece);
    auto it = text ? translations.find(text->text) : translations.end();
    out.push_back(it == translations.end() ? piece : markup::MakeTextPiece(it->second));
  }
  return out;
}

// Gives the first match by type and name without looking at the language, or null if there is
// none. The pointer leads into the vector and must not outlive it.
const WrittenResource* Find(const std::vector<WrittenResource>& written, std::uint16_t type, const std::string& name) {
  for (const WrittenResource& w : written)
    if (w.type == type && w.name == name) return &w;
  return nullptr;
}

// Reads the value in little-endian order; data shorter than four bytes gives 0. The top byte is
// cast before the shift because shifting it as an int could reach the sign bit.
std::uint32_t FirstDword(const Bytes& data) {
  return data.size() < 4 ? 0 : data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

// The parameter is a pair: the architecture, which names the fixture folder, and the file in it.
class DialogRebuildFixture : public testing::TestWithParam<std::tuple<std::string, std::string>> {
 protected:
  std::string Path(const std::string& name) const {
    return testsupport::Fixture(std::get<0>(GetParam()), name).string();
  }
};

// --- Round trips over the fixtures ----------------------------------------

TEST_P(DialogRebuildFixture, UntranslatedDialogsComeBackAsTheSourceInTheExtendedForm) {
  const std::string path = Path(std::get<1>(GetParam()));
  const markup::LabelPieceList pieces = testsupport::CollectPieces(path);
  ASSERT_FALSE(pieces.empty());
  // The expected bytes are read by a reader of their own, apart from the one ConvertDialogs uses,
  // so nothing the conversion does to its model can reach them.
  const std::map<std::string, Bytes> sourceDialogs = SourceData(path, model::ResourceKind::Dialog);
  const std::map<std::string, Bytes> sourceInits = SourceData(path, model::ResourceKind::DialogInit);
  const Conversion conversion = ConvertDialogs(path, pieces);

  EXPECT_TRUE(CConversionState::Instance().Messages().empty());
  // Both maps are keyed by identifier, so equal sizes here together with the lookups below mean
  // that no source dialog was left out.
  ASSERT_EQ(conversion.sources.size(), sourceDialogs.size());
  for (const auto& [id, source] : conversion.sources) {
    SCOPED_TRACE(id);
    const WrittenResource* written = Find(conversion.written, kDialogType, id);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->language, kTargetLanguage);
    EXPECT_EQ(FirstDword(written->data), model::kExtendedTemplateSignature);
    // Every truncation that cuts more than the padding after the last
    // control is refused when the rebuilt template is read again.
    for (std::size_t n = 0; n + 3 < written->data.size(); ++n) {
      // The padding is at most three bytes, so cutting four or more always reaches real data. For
      // a template of 100 bytes n runs from 0 to 96. Each try gets a new resource, so nothing a
      // failed parse left behind can help the next one.
      model::CDialogResource resource;
      EXPECT_THROW(model::CDialogCommand().Execute(std::span(written->data).first(n), resource),
                   frame::CParserException)
          << "cut to " << n;
    }

    const CDialogItem rebuilt = Decode(*written);
    // Comparing the decoded fields, not the bytes, lets a source in the standard form match too:
    // its rebuild is in the extended form and has other bytes but the same values.
    EXPECT_EQ(Describe(rebuilt.header), Describe(source.header));
    EXPECT_EQ(ControlsInTemplateOrder(rebuilt), ControlsInTemplateOrder(source));
    EXPECT_EQ(DescribePieces(rebuilt.pieces), DescribePieces(source.pieces));
    // A template read in the extended form comes back byte for byte; the
    // rebuild only pads the last control to its 4-byte boundary.
    if (source.header.extended) {
      // A source of 118 bytes, for example, is compared as 120 bytes with two zeros at the end.
      Bytes padded = sourceDialogs.at(id);
      while (padded.size() % 4) padded.push_back(0);
      EXPECT_EQ(written->data, padded);
    }

    const WrittenResource* init = Find(conversion.written, kDialogInitType, id);
    // Init data must be written exactly when the source has some under the dialog's name: losing
    // it and inventing it both fail here.
    ASSERT_EQ(init != nullptr, sourceInits.count(id) == 1);
    if (init) {
      EXPECT_EQ(init->language, kTargetLanguage);
      EXPECT_EQ(init->data, sourceInits.at(id));
    }
  }
  // One template for each dialog and one init resource for each in the source, and nothing
  // besides. Init data that belongs to no dialog would be missing from the written ones and fail
  // here.
  EXPECT_EQ(conversion.written.size(), conversion.sources.size() + sourceInits.size());
}

// Two architectures and seven files give fourteen runs of each test of the suite.
INSTANTIATE_TEST_SUITE_P(Fixtures, DialogRebuildFixture,
                         testing::Combine(testing::Values("x86", "x64"),
                                          testing::Values("dialogs.exe", "dialogs_about.exe", "dialogs_controls.exe",
                                                          "dialogs_dlginit.exe", "dialogs_forms.exe",
                                                          "dialogs_groupbox.exe", "dialogs_rebuild.exe")),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param);
                           // Test names may hold only letters, digits and underscores, so
                           // "x86_dialogs.exe" becomes "x86_dialogs_exe". The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Here the parameter is the architecture alone, as each test names the file whose texts it
// translates.
class DialogTranslationFixture : public testing::TestWithParam<std::string> {
 protected:
  std::string Path(const std::string& name) const { return testsupport::Fixture(GetParam(), name).string(); }
};

TEST_P(DialogTranslationFixture, TextsThatGrowOrShrinkGiveAWellFormedTemplateWithExactlyThoseTexts) {
  const std::string path = Path("dialogs_about.exe");
  const markup::LabelPieceList pieces =
      Translate(testsupport::CollectPieces(path),
                {{u"About", u"Über dieses Programm"}, {u"Version 1.0", u"V1"}, {u"OK", u"Schließen & weiter"}});
  const Conversion conversion = ConvertDialogs(path, pieces);
  const WrittenResource* written = Find(conversion.written, kDialogType, "IDD_ABOUT");
  ASSERT_NE(written, nullptr);

  // The record from before the translation, against which all that is not text is compared below.
  const CDialogItem& source = conversion.sources.at("IDD_ABOUT");
  const CDialogItem rebuilt = Decode(*written);
  // The title is longer than the source's "About", which shifts the fields after it in the
  // template; decoding the controls shows that they are still found.
  EXPECT_EQ(rebuilt.header.title, u"Über dieses Programm");
  std::vector<DialogControl> controls = rebuilt.emission;
  CDialogItem::SortByTemplateIndex(controls);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].title, u"V1");
  EXPECT_EQ(controls[1].title, u"Schließen && weiter");  // a single "&" would be a hotkey marker

  // Apart from the texts, the template is the source's.
  DialogTemplateHeader expectedHeader = source.header;
  // The title was checked above, so the expected header takes over the rebuilt one. Any difference
  // left is then in a field the translation must not touch, such as the size or the style.
  expectedHeader.title = rebuilt.header.title;
  EXPECT_EQ(Describe(rebuilt.header), Describe(expectedHeader));
  std::vector<DialogControl> expected = source.emission;
  CDialogItem::SortByTemplateIndex(expected);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // As with the header, the new text is put into the source's control, so position, identifier,
    // class and creation data must agree exactly.
    expected[i].title = controls[i].title;
    EXPECT_EQ(Describe(controls[i]), Describe(expected[i]));
  }
}

TEST_P(DialogTranslationFixture, TranslatedItemsArriveInTheRebuiltDialogInitData) {
  const std::string path = Path("dialogs_dlginit.exe");
  const markup::LabelPieceList pieces = Translate(
      testsupport::CollectPieces(path), {{u"red", u"Rot"}, {u"green", u"Grün"}, {u"blue", u"blue"}, {u"one", u"eins"}});
  // The translations go in as markup pieces. "blue" is mapped to itself and so stands for a text
  // the translator left as it was.
  const Conversion conversion = ConvertDialogs(path, pieces);
  const WrittenResource* init = Find(conversion.written, kDialogInitType, "COLOURS");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->language, kTargetLanguage);

  // Items are written in the code page the markup read them with (English:
  // 1252); an untranslated item keeps its source bytes.
  model::CDlgInitTable table;
  table.Parse(init->data);
  // The "ü" has to arrive as the single byte 0xFC of code page 1252; in UTF-8 it would be two
  // bytes.
  EXPECT_EQ(table.ItemStrings().at(1001), std::vector<std::string>({"Rot", "Gr\xFCn", "blue"}));
  EXPECT_EQ(table.ItemStrings().at(1002), std::vector<std::string>({"eins"}));
  // The length counts the terminating zero: three letters of "Rot" and one zero make 4, which fits
  // in the low half and leaves the high half 0.
  EXPECT_EQ(table.Records().at(1001)[0].lengthLow, 4);
  EXPECT_EQ(table.Records().at(1001)[0].lengthHigh, 0);
}

TEST_P(DialogTranslationFixture, TitledComboBoxesAndScrollBarsKeepTheTextsPairedWithTheirControls) {
  // The titled combo box has an element of its own text besides its items
  // (whose text the writer does not collect, so it stays the source's); the
  // titled scroll bar has none: the button after both still gets its text.
  const std::string path = Path("dialogs_rebuild.exe");
  // "OK" is matched without its hotkey marker, which is a piece of its own. The marker stays in
  // front of the translation, so the button's title becomes "&Gut".
  const markup::LabelPieceList pieces =
      Translate(testsupport::CollectPieces(path), {{u"one", u"eins"}, {u"OK", u"Gut"}});
  const Conversion conversion = ConvertDialogs(path, pieces);
  const WrittenResource* written = Find(conversion.written, kDialogType, "IDD_TEXTS");
  ASSERT_NE(written, nullptr);
  std::vector<DialogControl> controls = Decode(*written).emission;
  CDialogItem::SortByTemplateIndex(controls);
  // The last three of the nine controls are the titled combo box, the titled scroll bar and the
  // button. A text counted too many or too few for either of the first two would give the button a
  // wrong title.
  ASSERT_EQ(controls.size(), 9u);
  EXPECT_EQ(controls[6].title, u"Pick");
  EXPECT_EQ(controls[7].title, u"Slide");
  EXPECT_EQ(controls[8].title, u"&Gut");

  model::CDlgInitTable table;
  table.Parse(Find(conversion.written, kDialogInitType, "IDD_TEXTS")->data);
  // The combo box's own text and its items take different ways: the title stays "Pick" in the
  // template while the first item is translated in the init data. "two" has no translation and
  // stays.
  EXPECT_EQ(table.ItemStrings().at(106), std::vector<std::string>({"eins", "two"}));
}

INSTANTIATE_TEST_SUITE_P(Architectures, DialogTranslationFixture, testing::Values("x86", "x64"));

// --- Collecting the translated texts ------------------------------------

// Pieces in a short notation: "<...>" a start tag, "</...>" an end tag,
// "{...}" an inline tag, anything else a text piece.
markup::LabelPieceList Pieces(std::initializer_list<std::u16string> notation) {
  // The notation is decided by the first and last character, braces before angle brackets. A lone
  // "{" is too short for a tag and becomes text.
  markup::LabelPieceList out;
  for (const std::u16string& p : notation) {
    if (p.size() > 1 && p.front() == u'{' && p.back() == u'}') {
      out.push_back(markup::MakeInlineTag(p.substr(1, p.size() - 2)));
    } else if (p.size() > 2 && p.front() == u'<' && p.back() == u'>') {
      const bool end = p[1] == u'/';
      // The name runs from after "<" or "</" to the first blank or ">". For "</label>" the ">" is
      // at index 7, so five characters from index 2 give "label"; for "<caption>" it is at 8, and
      // seven characters from index 1 give "caption".
      const std::u16string name = p.substr(end ? 2 : 1, p.find_first_of(u" >", 1) - (end ? 2 : 1));
      out.push_back(std::make_shared<markup::CTagLabelPiece>(p, name, !end, end, false));
    } else {
      out.push_back(markup::MakeTextPiece(p));
    }
  }
  return out;
}

CDialogItem Collect(markup::LabelPieceList pieces, ConversionMode mode = ConversionMode::Write) {
  // Starting the state clears old messages and sets the mode, which decides whether an over-long
  // text fails or is cut. No template is parsed here, so the texts come from the pieces alone. An
  // exception passes through to the test.
  CConversionState::Instance().Start(mode);
  CDialogItem item;
  item.identifierText = "IDD_X";
  item.pieces = std::move(pieces);
  item.CollectTranslatedTexts();
  return item;
}

// The tags shared by the cases. Their identifiers appear again in the expected messages: IDD_X for
// the dialog, and '1' and '2' for the buttons.
const std::u16string kDialog = u"<dialog id=\"IDD_X\">";
const std::u16string kButton1 = u"<button x=\"1\" y=\"1\" width=\"9\" height=\"9\" id=\"1\">";
const std::u16string kButton2 = u"<button x=\"1\" y=\"20\" width=\"9\" height=\"9\" id=\"2\">";
// A static control with SS_NOPREFIX shows "&" as it is, so its text must not have the character
// doubled.
const std::u16string kNoPrefixLabel = u"<label style=\"SS_NOPREFIX\" x=\"1\" y=\"1\" width=\"9\" height=\"9\">";
const std::u16string kCombo = u"<combobox x=\"1\" y=\"1\" width=\"9\" height=\"9\" id=\"1001\">";

// The texts are expected in the order of the markup, with the caption first when there is one.
struct DialogCollectCase {
  const char* name;
  markup::LabelPieceList pieces;
  Texts texts;
};

class DialogCollectTest : public testing::TestWithParam<DialogCollectCase> {};

// Besides the texts, no message may be recorded: none of these cases is a problem for the
// translator to look at.
TEST_P(DialogCollectTest, UndoesWhatTheMarkupMadeOfTheText) {
  EXPECT_EQ(Collect(GetParam().pieces).translatedTexts, GetParam().texts);
  EXPECT_TRUE(CConversionState::Instance().Messages().empty());
}

// Text and inline tags of one element are joined into one text: "100% and 50" and the tag "%%"
// give "100% and 50%%". A label holding just a "%s" tag gives an empty text and no error, unlike
// an element with nothing in it. An edit control also gives an empty text, which keeps its place
// in the list so that later texts still meet their controls. The item "red" gives none, so "OK" is
// the first text there.
INSTANTIATE_TEST_SUITE_P(
    Texts, DialogCollectTest,
    testing::Values(
        DialogCollectCase{"ControlAmpersandIsDoubled",
                          Pieces({kDialog, u"<items>", kButton1, u"Save & Exit", u"</button>"}),
                          {u"Save && Exit"}},
        DialogCollectCase{
            "TitleAmpersandStays", Pieces({kDialog, u"<caption>", u"Save & Exit", u"</caption>"}), {u"Save & Exit"}},
        DialogCollectCase{"NoPrefixLabelAmpersandStays",
                          Pieces({kDialog, u"<items>", kNoPrefixLabel, u"Save & Exit", u"</label>"}),
                          {u"Save & Exit"}},
        DialogCollectCase{"PercentStaysAndTheDoubledOneIsATag",
                          Pieces({kDialog, u"<items>", kButton1, u"100% and 50", u"{%%}", u"</button>"}),
                          {u"100% and 50%%"}},
        DialogCollectCase{"HotkeyMarkerAndEscapesBecomeText",
                          Pieces({kDialog, u"<items>", kButton1, u"{&}", u"Open", u"{\\n}", u"now", u"</button>"}),
                          {u"&Open\nnow"}},
        DialogCollectCase{
            "PlaceholderOnlyLabelGivesAnEmptyText",
            Pieces({kDialog, u"<caption>", u"Title", u"</caption>", u"<items>", kButton1, u"{%s}", u"</button>"}),
            {u"Title", u""}},
        DialogCollectCase{
            "EditTextsAreNotCollectedAndStayTheSources",
            Pieces({kDialog, u"<items>", u"<edit x=\"1\" y=\"1\" width=\"9\" height=\"9\" id=\"7\">", u"</edit>"}),
            {u""}},
        DialogCollectCase{"ItemsAreNoTexts",
                          Pieces({kDialog, u"<items>", kCombo, u"<item>", u"red", u"</item>", u"</combobox>", kButton1,
                                  u"OK", u"</button>"}),
                          {u"OK"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The messages are expected in full and in order; an empty list means that the hotkeys are
// accepted.
struct DialogHotkeyCase {
  const char* name;
  markup::LabelPieceList pieces;
  std::vector<std::string> messages;
};

class DialogHotkeyTest : public testing::TestWithParam<DialogHotkeyCase> {};

TEST_P(DialogHotkeyTest, ProblemsAreAlertsAndTheTextIsStillTaken) {
  const CDialogItem item = Collect(GetParam().pieces);
  // An alert does not stop the collecting, so the texts must be there in spite of it.
  EXPECT_FALSE(item.translatedTexts.empty());
  std::vector<std::string> messages;
  for (const std::u16string& m : CConversionState::Instance().Messages()) messages.push_back(Utf8(m));
  EXPECT_EQ(messages, GetParam().messages);
}

// Keys are compared without regard to case: "open" and "Over" clash as 'O'. A marker before a
// blank counts as the key '&', so " a" and " b" clash although their letters differ. In the last
// case the caption, the item and the button all mark an "o", yet no alert comes, because only the
// button's hotkey is counted.
INSTANTIATE_TEST_SUITE_P(
    Hotkeys, DialogHotkeyTest,
    testing::Values(DialogHotkeyCase{"MarkerAtTheEnd",
                                     Pieces({kDialog, u"<items>", kButton1, u"Open", u"{&}", u"</button>"}),
                                     {"Alert: Invalid hotkey character at the end of text(dialog resource id = IDD_X\n"
                                      "control 'button' id = '1').\n"}},
                    DialogHotkeyCase{"SameKeyInTwoControls",
                                     Pieces({kDialog, u"<items>", kButton1, u"{&}", u"open", u"</button>", kButton2,
                                             u"{&}", u"Over", u"</button>"}),
                                     {"Alert: Hotkey 'O' character has been duplicated(dialog resource id = IDD_X\n"
                                      "control 'button' id = '1',control 'button' id = '2').\n"}},
                    DialogHotkeyCase{"MarkerBeforeABlankIsTheAmpersandKey",
                                     Pieces({kDialog, u"<items>", kButton1, u"{&}", u" a", u"</button>", kButton2,
                                             u"{&}", u" b", u"</button>"}),
                                     {"Alert: Hotkey '&' character has been duplicated(dialog resource id = IDD_X\n"
                                      "control 'button' id = '1',control 'button' id = '2').\n"}},
                    DialogHotkeyCase{
                        "TitleAndItemHotkeysAreNotCounted",
                        Pieces({kDialog, u"<caption>", u"{&}", u"Open", u"</caption>", u"<items>", kCombo, u"<item>",
                                u"{&}", u"one", u"</item>", u"</combobox>", kButton1, u"{&}", u"Off", u"</button>"}),
                        {}}),
    [](const auto& info) { return std::string(info.param.name); });

// This is added to the text of the exception but not to the recorded message, so the tests append
// it just where they check an exception.
constexpr const char* kHint = "\nPlease run the tag verification plug-in for more detailed information.";

// The texts are compared exactly, including the two blanks in "resource  id".
TEST(CollectTranslatedTexts, AnEmptyTextFailsBothModesAndIsRecorded) {
  const std::string message =
      "Error: There is no text between the opening and the closing tag (dialog resource  id = IDD_X\n"
      "control 'button' id = '1').\n";
  // Preview is no milder here: unlike an over-long text, which it can cut, an empty one leaves it
  // nothing to show.
  for (ConversionMode mode : {ConversionMode::Write, ConversionMode::Preview}) {
    try {
      Collect(Pieces({kDialog, u"<items>", kButton1, u"</button>"}), mode);
      ADD_FAILURE() << "no exception";
    } catch (const frame::CVerificationException& e) {
      EXPECT_EQ(e.Message(), message + kHint);
      EXPECT_EQ(e.ClassName(), "CUpdateVisitor");
      EXPECT_EQ(e.OperationName(), "VerifyTranslatedTextLen");
    }
    // Exactly one message in the second round too shows that starting the state removed the one
    // from the first.
    ASSERT_EQ(CConversionState::Instance().Messages().size(), 1u);
    EXPECT_EQ(Utf8(CConversionState::Instance().Messages()[0]), message);
  }
}

// The limit is 256 characters: a text of exactly that length passes and one of 257 does not.
TEST(CollectTranslatedTexts, OverLongTextsFailWriteModeAndAreCutInPreview) {
  const std::u16string limit(256, u'x');
  const std::u16string tooLong(257, u'x');
  const auto button = [](const std::u16string& text) {
    return Pieces({kDialog, u"<items>", kButton1, text, u"</button>"});
  };
  EXPECT_EQ(Collect(button(limit)).translatedTexts, Texts({limit}));
  try {
    Collect(button(tooLong));
    ADD_FAILURE() << "no exception";
  } catch (const frame::CVerificationException& e) {
    EXPECT_EQ(e.Message(),
              std::string("Error: Length of translated text is longer than the allowed 256 characters (dialog id = "
                          "IDD_X ,control name = 'button' & id = 1).\n") +
                  kHint);
    EXPECT_EQ(e.ClassName(), "CDialogItem");
    EXPECT_EQ(e.OperationName(), "VerifyTextLength");
  }
  // An over-long text is reported by the exception alone; in contrast to an empty text, nothing is
  // recorded.
  EXPECT_TRUE(CConversionState::Instance().Messages().empty());
  // Preview drops the 257th character without an error or a message.
  EXPECT_EQ(Collect(button(tooLong), ConversionMode::Preview).translatedTexts, Texts({limit}));
  EXPECT_TRUE(CConversionState::Instance().Messages().empty());

  // An item may be much longer than a control text.
  model::CDlgInitRegistry::Instance().Clear();
  // This runs in write mode, the one that has just refused the same 257 characters as a button's
  // text.
  EXPECT_NO_THROW(Collect(Pieces({kDialog, u"<items>", kCombo, u"<item>", tooLong, u"</item>", u"</combobox>"})));
}

// --- Taking the pieces from the collected markup ------------------------

std::unique_ptr<model::CDialogResource> FreshDialog(const std::string& id) {
  // Like the fresh model in ConvertDialogs, it has an identity but no items; an item appears only
  // when the markup has a dialog with this identifier.
  auto dialog = std::make_unique<model::CDialogResource>();
  dialog->identifierText = id;
  return dialog;
}

TEST(DialogLoadFromMarkup, DialogsAreTakenInOrderAndASkippedDialogTakesNothing) {
  markup::LabelPieceList collected =
      Pieces({u"<resources>", u"<dialogs>", u"<dialog id=\"A\">", u"<caption>", u"a", u"</caption>", u"</dialog>",
              u"<dialog id=\"B\">", u"<caption>", u"b", u"</caption>", u"</dialog>", u"</dialogs>", u"</resources>"});
  auto a = FreshDialog("A");
  // The group tags in front of the dialog are passed over and stay in the list.
  a->LoadFromMarkup(collected);
  ASSERT_EQ(a->items.size(), 1u);
  // The end tag of the dialog is not among its pieces, though it is taken out of the collected
  // list, as the check after B shows.
  EXPECT_EQ(DescribePieces(a->items[0].pieces), Lines({"<dialog id=\"A\">", "<caption>", "'a'", "</caption>"}));

  // A dialog the markup skipped finds another dialog next and leaves it.
  auto skipped = FreshDialog("SKIPPED");
  // If this call took B's pieces, B would find none below and every later dialog would be one off.
  skipped->LoadFromMarkup(collected);
  EXPECT_TRUE(skipped->items.empty());

  auto b = FreshDialog("B");
  b->LoadFromMarkup(collected);
  ASSERT_EQ(b->items.size(), 1u);
  EXPECT_EQ(DescribePieces(b->items[0].pieces).front(), "<dialog id=\"B\">");
  // With both dialogs gone the four group tags remain, in their order.
  EXPECT_EQ(DescribePieces(collected), Lines({"<resources>", "<dialogs>", "</dialogs>", "</resources>"}));

  // Nothing is left for a further dialog; the group end tag stays.
  auto c = FreshDialog("C");
  c->LoadFromMarkup(collected);
  EXPECT_TRUE(c->items.empty());
  EXPECT_EQ(collected.size(), 4u);
}

TEST(DialogLoadFromMarkup, AnUnclosedDialogAndAMissingTranslationAreRefused) {
  // The markup ends after the caption without "</dialog>", so where the dialog stops cannot be
  // known.
  markup::LabelPieceList unclosed = Pieces({u"<dialogs>", u"<dialog id=\"A\">", u"<caption>", u"a", u"</caption>"});
  EXPECT_THROW(FreshDialog("A")->LoadFromMarkup(unclosed), frame::CParserException);

  // A source dialog with markup needs a translation; a skipped one does not.
  model::CDialogResource source;
  // The item has pieces and is not marked as skipped, which is what makes a translation necessary;
  // the fresh dialog offers none, as it has no items.
  source.items.emplace_back().pieces = Pieces({u"<dialog id=\"A\">", u"<caption>", u"a", u"</caption>"});
  EXPECT_THROW(source.CopyTranslation(*FreshDialog("A")), frame::CParserException);
  model::CDialogResource skipped;
  // With the mark set, the same empty translation is accepted, and the source is left as it was
  // read.
  skipped.items.emplace_back().skipped = true;
  EXPECT_NO_THROW(skipped.CopyTranslation(*FreshDialog("A")));
}

// --- Template layout --------------------------------------------------------

struct Builder {
  // Bytes are appended in order, and each method returns the builder so that a template can be
  // written as one chain.
  Bytes bytes;
  // Low byte first, as in the resource format: 0xFF81 gives 81 FF.
  Builder& Word(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  // The low word comes first, so 0x80000040 gives 40 00 00 80.
  Builder& Dword(std::uint32_t v) {
    return Word(static_cast<std::uint16_t>(v)).Word(static_cast<std::uint16_t>(v >> 16));
  }
  Builder& Byte(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  // UTF-16 text with its terminating zero: "T" takes four bytes, and an empty text is the zero
  // word alone.
  Builder& Sz(std::u16string_view text) {
    for (char16_t c : text) Word(c);
    return Word(0);
  }
  // Padding is counted from the start of the buffer, so a template has to be built from its first
  // byte for its controls to land on 4-byte boundaries.
  Builder& Align() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
};

TEST(DialogTemplateWriter, StandardFormIsWrittenExtendedAndOddCreationDataIsPadded) {
  // A standard template with a menu and a window class given as ordinals, a
  // font, an untitled edit control with three bytes of creation data, and an
  // icon: only the title is text, and it comes back as it was.
  constexpr std::uint32_t kStyle = 0x80000040;  // WS_POPUP | DS_SETFONT
  Builder source;
  // Style, extended style, two controls, then position 1,2 and size 30 by 40. The word 0xFFFF
  // announces an ordinal in place of a string: 0x65 for the menu and 0x20 for the class.
  source.Dword(kStyle).Dword(0x10).Word(2).Word(1).Word(2).Word(30).Word(40);
  source.Word(0xFFFF).Word(0x65).Word(0xFFFF).Word(0x20).Sz(u"T").Word(8).Sz(u"F").Align();
  // The edit control (class 0x81) has the identifier 7 as a single word, an empty title and three
  // data bytes. These end at byte 65, so three zeros follow and the icon starts at 68.
  source.Dword(0x50000000).Dword(0x200).Word(3).Word(4).Word(5).Word(6).Word(7).Word(0xFFFF).Word(0x81).Word(0);
  source.Word(3).Byte(0xA).Byte(0xB).Byte(0xC).Align();
  // The icon is a static control (class 0x82) whose title is the ordinal 5, not a string.
  source.Dword(0x50000003).Dword(0).Word(1).Word(1).Word(9).Word(9).Word(8).Word(0xFFFF).Word(0x82).Word(0xFFFF);
  source.Word(5).Word(0);

  CDialogItem item;
  item.ParseDialog(source.bytes, "D", 0x0409);
  CConversionState::Instance().Start(ConversionMode::Write);
  item.ConstructDialogBuffer();

  Builder expected;
  // The extended header puts a help identifier, here 0, and the extended style before the style,
  // the reverse of the standard order.
  expected.Dword(model::kExtendedTemplateSignature).Dword(0).Dword(0x10).Dword(kStyle);
  expected.Word(2).Word(1).Word(2).Word(30).Word(40).Word(0xFFFF).Word(0x65).Word(0xFFFF).Word(0x20).Sz(u"T");
  expected.Word(8).Word(0).Word(0).Sz(u"F").Align();  // weight 0, italic 0, character set 0
  // Each control gains a help identifier as well, its styles change places and its identifier
  // grows to a double word.
  expected.Dword(0).Dword(0x200).Dword(0x50000000).Word(3).Word(4).Word(5).Word(6).Dword(7).Word(0xFFFF).Word(0x81);
  // The creation data ends at byte 83 and one zero brings the icon to 84. Without the padding the
  // icon would be read from a wrong offset.
  expected.Word(0).Word(3).Byte(0xA).Byte(0xB).Byte(0xC).Align();
  expected.Dword(0).Dword(0).Dword(0x50000003).Word(1).Word(1).Word(9).Word(9).Dword(8).Word(0xFFFF).Word(0x82);
  // The last control ends at byte 118 and is padded too, so the whole template has 120 bytes.
  expected.Word(0xFFFF).Word(5).Word(0).Align();
  const Bytes written(item.buffer.Data().begin(), item.buffer.Data().end());
  EXPECT_EQ(written, expected.bytes);

  CDialogItem again;
  again.ParseDialog(written, "D", 0x0409);
  ASSERT_EQ(again.emission.size(), 2u);
  // The length stays 3, so the padding after the data is not read as part of it.
  EXPECT_EQ(again.emission[0].creationData, Bytes({0xA, 0xB, 0xC}));
  EXPECT_EQ(again.emission[1].titleOrdinal, 5);
}

TEST(DialogTemplateWriter, AnUntranslatedLongTitleKeepsTheCharactersTheMarkupLeftOut) {
  // 300 characters are 44 more than the 256 that the markup takes from a title.
  const std::u16string longTitle(300, u'a');
  Builder source;
  // This style lacks the DS_SETFONT bit, so no font follows the title and the control comes next
  // after alignment.
  source.Dword(0x80C00000).Dword(0).Word(1).Word(0).Word(0).Word(30).Word(40).Word(0).Word(0).Sz(longTitle).Align();
  source.Dword(0x50000000).Dword(0).Word(3).Word(4).Word(5).Word(6).Word(1).Word(0xFFFF).Word(0x80).Sz(longTitle);
  source.Word(0);

  // Untranslated, both come back whole; translated, the translation is taken.
  for (const auto& [translation, expected] : std::vector<std::pair<std::u16string, std::u16string>>{
           {longTitle.substr(0, 256), longTitle}, {u"short", u"short"}}) {
    CDialogItem item;
    item.ParseDialog(source.bytes, "D", 0x0409);
    // Dialog and button have the same title, so one entry translates both. In the first round the
    // text is replaced by an equal one, which counts as untranslated.
    item.pieces = Translate(item.pieces, {{longTitle.substr(0, 256), translation}});
    CConversionState::Instance().Start(ConversionMode::Write);
    item.ConstructDialogBuffer();
    CDialogItem again;
    again.ParseDialog(Bytes(item.buffer.Data().begin(), item.buffer.Data().end()), "D", 0x0409);
    // Text equal to the 256 characters shown gets the remaining 44 back from the source; "short"
    // differs from them and must not have that tail attached.
    EXPECT_EQ(again.header.title, expected);
    ASSERT_EQ(again.emission.size(), 1u);
    EXPECT_EQ(again.emission[0].title, expected);
  }
}

}  // namespace
