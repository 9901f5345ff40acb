// Dialogs from binary to markup: the template reader over both forms, the
// control kinds and attributes, the markup order of controls and group
// boxes, the label splitting, combo-box items from the dialog init data,
// the events of the output visitor, and damaged templates.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/ComObject.h"
#include "frame/Components.h"
#include "frame/Exceptions.h"
#include "frame/FilterInterfaces.h"
#include "frame/FrameworkObjects.h"
#include "image/CResourceParserImpl.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/dialogs/CDialogCommand.h"
#include "model/dialogs/CDialogItem.h"
#include "model/dialogs/CDialogResource.h"
#include "model/dialogs/CDialogTemplateReader.h"
#include "model/dialogs/DialogControlKinds.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "model/strings/CStringBlockResource.h"
#include "platform/CodePages.h"
#include "tests/support/TestEnvironment.h"

namespace {

using model::CDialogItem;
using model::DialogControl;
using model::DialogTemplateHeader;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

std::string Narrow(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}

// Pieces as readable lines: a start or end tag by its text, an inline tag
// in braces, a text piece in quotes.
Lines Describe(const markup::LabelPieceList& pieces) {
  // The order of the pieces is kept and neighbouring text pieces are not joined, so the expected
  // lists also check where a text was split. A piece that is neither tag nor text leaves no line.
  Lines lines;
  for (const markup::LabelPiecePtr& piece : pieces) {
    if (const markup::CTagLabelPiece* tag = markup::AsTag(piece))
      lines.push_back(tag->IsInline() ? "{" + Narrow(tag->tagText) + "}" : Narrow(tag->tagText));
    else if (const markup::CTextLabelPiece* text = markup::AsText(piece))
      lines.push_back("'" + Narrow(text->text) + "'");
  }
  return lines;
}

// The maps are keyed by the identifier text of the resource. A dialog and the dialog init data
// that belongs to it carry the same identifier, so they sit in separate maps but share one entry
// in languages, where the resource read last wins.
struct FixtureResources {
  std::map<std::string, Bytes> dialogs;
  std::map<std::string, Bytes> dialogInit;
  std::map<std::string, std::uint16_t> languages;
};

// Runs the real resource parser over a fixture executable and keeps the raw bytes of its dialogs
// and dialog init data. Failures are reported with EXPECT, so loading goes on; a resource that did
// not arrive shows up later, when at() throws in the test that asks for it.
FixtureResources Load(const std::string& arch, const std::string& name) {
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(testsupport::Fixture(arch, name).u16string()), frame::S_OK);
  reader.EnumerateResources();
  FixtureResources out;
  for (const auto& r : reader.Resources()) {
    if (r->Kind() != model::ResourceKind::Dialog && r->Kind() != model::ResourceKind::DialogInit) continue;
    EXPECT_EQ(reader.GetResourceBuffer(*r), 0) << r->identifierText;
    // ResourceData follows the GetResourceBuffer call for the same resource, so the two must stay
    // paired inside the loop. The bytes are copied out because the result outlives the local
    // reader.
    const auto data = reader.ResourceData();
    auto& target = r->Kind() == model::ResourceKind::Dialog ? out.dialogs : out.dialogInit;
    target[r->identifierText] = Bytes(data.begin(), data.end());
    out.languages[r->identifierText] = r->language;
  }
  return out;
}

// The default id ends up in the markup as <dialog id="D"> and is also the key under which a test
// registers dialog init data for a built template. Parser exceptions pass through to the caller.
CDialogItem Parse(const Bytes& data, const std::string& id = "D") {
  CDialogItem item;
  item.ParseDialog(data, id, 0x0409);
  return item;
}

// Builds templates byte by byte, for the layouts the resource compiler
// does not make and for damaged ones.
struct TemplateBuilder {
  Bytes bytes;
  // Low byte first, as templates are stored: 0x1234 is appended as 34 12. Every other writer here
  // except the padding goes through this one, so the byte order is decided in one place.
  TemplateBuilder& Word(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  // Low word first, so 0xAABBCCDD becomes DD CC BB AA.
  TemplateBuilder& Dword(std::uint32_t v) {
    return Word(static_cast<std::uint16_t>(v)).Word(static_cast<std::uint16_t>(v >> 16));
  }
  // Writes UTF-16 units and a closing zero word. An empty text is just that zero word, which is
  // also how a missing menu, class or title is written.
  TemplateBuilder& Sz(std::u16string_view text) {
    for (char16_t c : text) Word(c);
    return Word(0);
  }
  // Pads with zeros up to the next multiple of four, counted from the start of the template. With
  // 26 bytes written, two more are added and the next control begins at offset 28.
  TemplateBuilder& Align() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
  // A standard header without menu, class or font.
  TemplateBuilder& StandardHeader(std::uint32_t style, std::uint16_t count, std::u16string_view title) {
    // The count is only written, not checked against what follows, so the caller must append that
    // many controls or wants the mismatch. The style must not contain DS_SETFONT (0x40), since a
    // reader would then expect a font block after the title.
    return Dword(style).Dword(0).Word(count).Word(0).Word(0).Word(100).Word(50).Word(0).Word(0).Sz(title).Align();
  }
  // An extended header without menu, class or font.
  TemplateBuilder& ExtendedHeader(std::uint16_t count, std::u16string_view title) {
    // The signature has to come first, because the first dword tells the two forms apart. Help id
    // and extended style then precede the style, whereas the standard form starts with the style.
    // The style is fixed without DS_SETFONT, so no font block is due.
    return Dword(model::kExtendedTemplateSignature)
        .Dword(0)
        .Dword(0)
        .Dword(0x80000000)
        .Word(count)
        .Word(0)
        .Word(0)
        .Word(100)
        .Word(50)
        .Word(0)
        .Word(0)
        .Sz(title)
        .Align();
  }
  // An extended control of a predefined class with a text title.
  TemplateBuilder& ExtendedControl(std::uint16_t classOrdinal, std::uint32_t style, std::int16_t x, std::int16_t y,
                                   std::int16_t w, std::int16_t h, std::uint16_t id, std::u16string_view title) {
    // Positions and sizes are signed in the parameters but stored as plain 16-bit words; the casts
    // keep the bit pattern, so -10 is stored as 0xFFF6. The id takes a whole dword in this form,
    // with the high half left at zero.
    Dword(0).Dword(0).Dword(style).Word(static_cast<std::uint16_t>(x)).Word(static_cast<std::uint16_t>(y));
    Word(static_cast<std::uint16_t>(w)).Word(static_cast<std::uint16_t>(h)).Dword(id);
    // The word 0xFFFF announces that an ordinal follows in place of a class name. The zero after
    // the title is the creation-data count, and the padding puts the next control on a dword
    // boundary.
    return Word(0xFFFF).Word(classOrdinal).Sz(title).Word(0).Align();
  }
};

// WS_CHILD | WS_VISIBLE. Without the visible bit a control would get hidden="yes" in its tag and
// the expected markup would differ.
constexpr std::uint32_t kVisibleChild = 0x50000000;
// The low button bits with the value 7 make a button a group box, which is a container for other
// controls and not a push button.
constexpr std::uint32_t kGroupBoxStyle = kVisibleChild | 0x7;

// Only a CParserException with the general message for corrupted documents counts as a refusal. An
// exception of another type is not caught here and makes the running test fail, so a stray
// out-of-range error cannot pass for a refusal.
void ExpectParserFailure(const Bytes& data, const std::string& what) {
  try {
    Parse(data);
    ADD_FAILURE() << what << ": no CParserException";
  } catch (const frame::CParserException& e) {
    EXPECT_EQ(e.Message(), frame::kCorruptedDocumentMessage) << what;
  }
}

// The parameter is the architecture folder of the fixtures. The expectations are the same for each
// value, so the dialogs must read alike from 32-bit and 64-bit executables.
class DialogFixture : public testing::TestWithParam<std::string> {
 protected:
  FixtureResources Resources(const std::string& name) { return Load(GetParam(), name); }
};

// --- The template reader ----------------------------------------------

TEST_P(DialogFixture, ReadsBothTemplateFormsWithEveryField) {
  const FixtureResources fx = Resources("dialogs_forms.exe");

  // The reader moves forward through the bytes: the header has to be read first, and each
  // ReadControlEntry then takes up where the last read ended. A wrong header length would
  // therefore show in the control fields below.
  model::CDialogTemplateReader standardReader(fx.dialogs.at("STANDARD"));
  const DialogTemplateHeader standard = standardReader.ReadTemplateHeader();
  EXPECT_FALSE(standard.extended);
  EXPECT_EQ(standard.helpId, 0u);
  // The mask leaves bits 8 to 15 out of the comparison, so styles set there do not matter.
  EXPECT_EQ(standard.style & 0xFFFF00FF, 0x80C000C0u);  // DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION
  EXPECT_EQ(standard.controlCount, 1);
  EXPECT_EQ(std::vector<int>({standard.x, standard.y, standard.width, standard.height}),
            std::vector<int>({10, 20, 200, 80}));
  // A menu is given either by name or by ordinal. Here the ordinal is 101 and the name stays
  // unset; with neither, as for the class below, the name is unset and the ordinal is 0.
  EXPECT_FALSE(standard.menuName);
  EXPECT_EQ(standard.menuOrdinal, 101);
  EXPECT_FALSE(standard.className);
  EXPECT_EQ(standard.classOrdinal, 0);
  EXPECT_EQ(standard.title, u"Standard");
  EXPECT_EQ(standard.pointSize, 8);
  EXPECT_EQ(standard.typeface, u"MS Shell Dlg");
  const DialogControl ok = standardReader.ReadControlEntry();
  EXPECT_EQ(ok.classOrdinal, model::kClassButton);
  EXPECT_EQ(ok.title, u"OK");
  EXPECT_EQ(ok.id, 1);
  // The standard form stores a 16-bit control id, so the high half can only be zero.
  EXPECT_EQ(ok.idHigh, 0);
  EXPECT_EQ(ok.helpId, 0u);
  EXPECT_TRUE(ok.style & model::kWsVisible);

  model::CDialogTemplateReader extendedReader(fx.dialogs.at("EXTENDED"));
  const DialogTemplateHeader extended = extendedReader.ReadTemplateHeader();
  EXPECT_TRUE(extended.extended);
  EXPECT_EQ(extended.helpId, 77u);
  EXPECT_EQ(extended.extendedStyle, 0x80u);  // WS_EX_TOOLWINDOW
  EXPECT_EQ(extended.className, u"QVDIALOGCLASS");
  EXPECT_EQ(extended.menuOrdinal, 0);
  EXPECT_EQ(extended.title, u"Extended");
  EXPECT_EQ(extended.pointSize, 9);
  // Weight, italic and character set exist only in the font block of the extended form; the
  // standard one holds just the point size and the typeface.
  EXPECT_EQ(extended.weight, 700);
  EXPECT_EQ(extended.italic, 1);
  EXPECT_EQ(extended.charSet, 0xCC);
  EXPECT_EQ(extended.typeface, u"Segoe UI");
  const DialogControl help = extendedReader.ReadControlEntry();
  EXPECT_EQ(help.helpId, 55u);
  EXPECT_EQ(help.extendedStyle, 0x200u);  // WS_EX_CLIENTEDGE
  // The extended form stores a 32-bit id, which the reader splits: 0x00012345 gives id 0x2345 and
  // idHigh 1.
  EXPECT_EQ(help.id, 0x2345);
  EXPECT_EQ(help.idHigh, 1);
  EXPECT_EQ(help.title, u"Help");

  // DS_FIXEDSYS without DS_SETFONT: no font block, and the control follows
  // the header directly.
  model::CDialogTemplateReader noFontReader(fx.dialogs.at("NOFONT"));
  const DialogTemplateHeader noFont = noFontReader.ReadTemplateHeader();
  EXPECT_FALSE(noFont.HasFont());
  EXPECT_EQ(noFont.pointSize, 0);
  EXPECT_EQ(noFont.typeface, u"");
  // A dialog without a caption reports no title at all, while a control whose first title word is
  // 0 reports an empty one.
  EXPECT_FALSE(noFont.title);
  EXPECT_EQ(noFontReader.ReadControlEntry().classOrdinal, model::kClassEdit);
}

TEST(DialogTemplateReader, ReadsOrdinalsNamesAndCreationData) {
  TemplateBuilder b;
  // The style has DS_FIXEDSYS (0x08) but not DS_SETFONT (0x40), so the title is the last field of
  // the header. The count of 2 matches the icon and the list view appended below.
  b.Dword(0x80000008).Dword(0x11).Word(2).Word(0xFFF6).Word(5).Word(100).Word(50);  // DS_FIXEDSYS, x = -10
  // Menu and class are both given as ordinals, each behind its 0xFFFF marker. The title after them
  // checks that the reader consumes two words for each and not a string.
  b.Word(0xFFFF).Word(0x0065).Word(0xFFFF).Word(0x0020).Sz(u"After class").Align();
  // An icon: title ordinal 7, and four bytes of creation data.
  b.Dword(kVisibleChild | 0x3).Dword(0).Word(1).Word(2).Word(3).Word(4).Word(0xFFFF);
  // The second 0xFFFF marks the title as an ordinal, here resource number 7. The word 4 is the
  // size of the creation data in bytes, and the dword supplies exactly those four.
  b.Word(0xFFFF).Word(model::kClassStatic).Word(0xFFFF).Word(7).Word(4).Dword(0xAABBCCDD).Align();
  // A control of a named class with an empty title.
  b.Dword(kVisibleChild).Dword(0).Word(1).Word(2).Word(3).Word(4).Word(9).Sz(u"SysListView32").Word(0).Word(0);

  model::CDialogTemplateReader reader(b.bytes);
  const DialogTemplateHeader header = reader.ReadTemplateHeader();
  // The stored word 0xFFF6 must be read as signed; read as unsigned it would be 65526.
  EXPECT_EQ(header.x, -10);
  EXPECT_EQ(header.extendedStyle, 0x11u);
  EXPECT_EQ(header.menuOrdinal, 0x65);
  EXPECT_EQ(header.classOrdinal, 0x20);
  EXPECT_EQ(header.title, u"After class");
  EXPECT_FALSE(header.HasFont());

  const DialogControl icon = reader.ReadControlEntry();
  EXPECT_FALSE(icon.title);
  EXPECT_EQ(icon.titleOrdinal, 7);
  // The data comes without its count word, in stored order, so the dword written low byte first
  // appears from DD to AA.
  EXPECT_EQ(icon.creationData, Bytes({0xDD, 0xCC, 0xBB, 0xAA}));
  const DialogControl named = reader.ReadControlEntry();
  EXPECT_EQ(named.className, u"SysListView32");
  EXPECT_EQ(named.classOrdinal, 0);
  EXPECT_EQ(named.title, u"");  // a first word 0 is an empty title, not none
  // The last control ends at byte 134, which is not a multiple of four. An offset equal to the
  // size shows that every byte was consumed and that no padding is demanded after the last
  // control.
  EXPECT_TRUE(reader.Offset() == b.bytes.size());
}

TEST_P(DialogFixture, EveryTruncatedTemplateIsRefused) {
  for (const std::string name : {"dialogs_about.exe", "dialogs_forms.exe", "dialogs_controls.exe"}) {
    // The loop works on a member of the temporary that Resources returns. Binding that member
    // directly keeps the whole temporary alive until the loop ends; an accessor function returning
    // a reference would not.
    for (const auto& [id, data] : Resources(name).dialogs) {
      // The whole resource parses; every shorter prefix runs out inside a
      // field (the resource compiler does not pad after the last control).
      EXPECT_NO_THROW(Parse(data, id)) << id;
      // Starts with an empty template and stops one byte short of the full one, so a cut falls at
      // each offset, including in the middle of words and between the two halves of a dword.
      for (std::size_t n = 0; n < data.size(); ++n)
        ExpectParserFailure(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n)),
                            id + " cut to " + std::to_string(n));
    }
  }
}

TEST(DialogTemplateReader, DamagedFieldsAreRefused) {
  // A title without terminator, a control count beyond the data, a
  // creation-data count beyond the data.
  ExpectParserFailure(
      TemplateBuilder().Dword(0).Dword(0).Word(0).Word(0).Word(0).Word(0).Word(0).Word(0).Word(0).Word(u'A').bytes,
      "unterminated title");
  // No control follows this header, so even a reader that accepted the count would run out of data
  // at the first control.
  ExpectParserFailure(TemplateBuilder().StandardHeader(0, 0xFFFF, u"T").bytes, "control count 65535");
  // The header with the one-letter title takes 26 bytes and is padded to 28, so the control starts
  // on a boundary and is well formed up to its creation data.
  TemplateBuilder creation;
  creation.StandardHeader(0, 1, u"T").Dword(kVisibleChild).Dword(0).Word(0).Word(0).Word(9).Word(9).Word(1);
  // The count announces ten bytes of creation data, but only the two bytes of the last word are
  // there.
  creation.Word(0xFFFF).Word(model::kClassButton).Sz(u"B").Word(10).Word(0);
  ExpectParserFailure(creation.bytes, "creation data past the end");
}

TEST(DialogCommand, AppendsOneRecordPerDialogAndRefusesOtherModels) {
  const Bytes data = TemplateBuilder().StandardHeader(0x80C00000, 0, u"Title").bytes;
  model::CDialogResource dialogs;
  // The blanks around the identifier must be gone both in the record and in the id attribute of
  // the markup.
  dialogs.identifierText = "  IDD_TRIMMED ";
  dialogs.language = 0x0407;
  model::CDialogCommand command;
  command.Execute(data, dialogs);
  // A second run with the same data adds another record; identifiers are not used to replace or
  // merge earlier ones.
  command.Execute(data, dialogs);
  ASSERT_EQ(dialogs.items.size(), 2u);
  EXPECT_EQ(dialogs.items[0].identifierText, "IDD_TRIMMED");
  EXPECT_EQ(dialogs.items[0].language, 0x0407);
  EXPECT_EQ(Describe(dialogs.items[0].pieces).front(), "<dialog id=\"IDD_TRIMMED\">");
  // A template that cannot be read adds no record.
  EXPECT_THROW(command.Execute(Bytes(data.begin(), data.begin() + 10), dialogs), frame::CParserException);
  // Ten bytes hold the style, the extended style and the control count, and end before x. The
  // exception has to come before the record is appended, so that no half-read dialog stays in the
  // list.
  EXPECT_EQ(dialogs.items.size(), 2u);

  // The bytes are a valid template here, so the refusal comes from the type of the model alone.
  model::CStringBlockResource strings;
  EXPECT_THROW(command.Execute(data, strings), frame::CParserException);
}

// --- Kinds and attributes ---------------------------------------------

TEST(DialogControlKinds, ClassifiesByClassOrdinalAndButtonBits) {
  struct Case {
    std::uint16_t classOrdinal;
    std::uint32_t style;
    std::string_view kind;
  };
  // For buttons the low three bits are not enough: 0x01 is a push button and 0x09 a radio button,
  // and only bit 3 differs. 0x04, the non-automatic radio button, counts as a plain button. The
  // same bits mean nothing for other classes, as 0x07 on an edit box or label shows.
  const Case cases[] = {
      {0x80, 0x07, "groupbox"}, {0x80, 0x0F, "groupbox"}, {0x80, 0x0B, "checkbox"}, {0x80, 0x0A, "checkbox"},
      {0x80, 0x06, "checkbox"}, {0x80, 0x04, "button"},   {0x80, 0x01, "button"},   {0x80, 0x09, "radiobutton"},
      {0x81, 0x07, "edit"},     {0x82, 0x07, "label"},    {0x83, 0, "listbox"},     {0x84, 0, "unknown"},
      {0x85, 0, "combobox"},    {0x00, 0, "unknown"},     {0x86, 0, "unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(model::ClassifyControl(c.classOrdinal, c.style), c.kind) << c.classOrdinal << " " << c.style;
}

TEST(DialogControlKinds, StyleAndIdAttributes) {
  // The attribute begins with a blank so that it can be put straight behind the tag name, and it
  // is empty when no known style is set. Names come in order of rising bits: 0x2020 is 0x20 for
  // ES_PASSWORD plus 0x2000 for ES_NUMBER.
  EXPECT_EQ(model::StyleAttribute(0x81, 0x2020), " style=\"ES_PASSWORD ES_NUMBER\"");
  EXPECT_EQ(model::StyleAttribute(0x81, 0x2038), " style=\"ES_UPPERCASE ES_LOWERCASE ES_PASSWORD ES_NUMBER\"");
  EXPECT_EQ(model::StyleAttribute(0x81, 0x0008), " style=\"ES_UPPERCASE\"");
  EXPECT_EQ(model::StyleAttribute(0x82, 0x0080), " style=\"SS_NOPREFIX\"");
  EXPECT_EQ(model::StyleAttribute(0x85, 0x6000), " style=\"CBS_UPPERCASE CBS_LOWERCASE\"");
  EXPECT_EQ(model::StyleAttribute(0x82, 0x2000), "");  // ES_NUMBER's bit means nothing on a label
  // Buttons have no style attribute, whatever bits are set.
  EXPECT_EQ(model::StyleAttribute(0x80, 0xFFFF), "");

  // 0xFFFF is the 16-bit form of -1, the usual id for static controls that nobody addresses, so it
  // gets no attribute. Its neighbour 65534 and the id 0 are ordinary ids and are shown.
  EXPECT_EQ(model::IdAttribute(0xFFFF), "");
  EXPECT_EQ(model::IdAttribute(0xFFFE), " id=\"65534\"");
  EXPECT_EQ(model::IdAttribute(0), " id=\"0\"");
}

// --- Markup of a dialog -------------------------------------------------

const Lines kAboutPieces = {
    "<dialog id=\"IDD_ABOUT\">",
    "<caption>",
    "'About'",
    "</caption>",
    "<items>",
    "<label x=\"7\" y=\"7\" width=\"120\" height=\"8\">",
    "'Version 1.0'",
    "</label>",
    "<button x=\"70\" y=\"30\" width=\"50\" height=\"14\" id=\"1\">",
    "'OK'",
    "</button>",
    "</items>",
    "</dialog>",
};

TEST_P(DialogFixture, AboutBoxGivesTheDocumentedPieces) {
  const FixtureResources fx = Resources("dialogs_about.exe");
  const CDialogItem about = Parse(fx.dialogs.at("IDD_ABOUT"), "IDD_ABOUT");
  EXPECT_EQ(Describe(about.pieces), kAboutPieces);
  EXPECT_FALSE(about.skipped);
  // The emission list holds the controls themselves in markup order, next to the pieces that hold
  // their text and tags.
  ASSERT_EQ(about.emission.size(), 2u);
  EXPECT_EQ(about.emission[0].title, u"Version 1.0");
  EXPECT_EQ(about.emission[1].templateIndex, 1);
}

TEST_P(DialogFixture, GroupBoxesTakeTheControlsInTheirRectangle) {
  const FixtureResources fx = Resources("dialogs_groupbox.exe");
  const CDialogItem groups = Parse(fx.dialogs.at("GROUPS"), "GROUPS");
  const Lines expected = {
      "<dialog id=\"GROUPS\">",
      "<caption>",
      "'Options'",
      "</caption>",
      "<items>",
      "<groupbox x=\"5\" y=\"5\" width=\"100\" height=\"60\" id=\"10\">",
      "<caption>",
      "'Colour'",
      "</caption>",
      "<items>",
      // Listed before its group box in the template, but below its top in
      // position order: a member, first by template index.
      "<label x=\"10\" y=\"50\" width=\"30\" height=\"8\" id=\"15\">",
      "'Inside'",
      "</label>",
      "<radiobutton x=\"10\" y=\"15\" width=\"30\" height=\"10\" id=\"11\">",
      "'Red'",
      "</radiobutton>",
      "<radiobutton x=\"10\" y=\"30\" width=\"30\" height=\"10\" id=\"12\">",
      "'Green'",
      "</radiobutton>",
      "<groupbox x=\"50\" y=\"15\" width=\"50\" height=\"40\" id=\"13\">",
      "<caption>",
      "'Shade'",
      "</caption>",
      "<items>",
      "<checkbox x=\"55\" y=\"25\" width=\"40\" height=\"10\" id=\"14\">",
      "'Dark'",
      "</checkbox>",
      "</items>",
      "</groupbox>",
      "</items>",
      "</groupbox>",
      // A titled group box without members keeps its caption; the untitled
      // one vanishes.
      "<groupbox x=\"120\" y=\"5\" width=\"30\" height=\"30\" id=\"20\">",
      "<caption>",
      "'Empty'",
      "</caption>",
      "</groupbox>",
      // Same y: template order, not x order.
      "<label x=\"50\" y=\"100\" width=\"30\" height=\"8\" id=\"31\">",
      "'Second'",
      "</label>",
      "<label x=\"10\" y=\"100\" width=\"30\" height=\"8\" id=\"30\">",
      "'First'",
      "</label>",
      "<button x=\"5\" y=\"120\" width=\"50\" height=\"14\" id=\"1\">",
      "'OK'",
      "</button>",
      "</items>",
      "</dialog>",
  };
  // Membership nests: Shade starts inside Colour and takes Dark, so it is written within the items
  // of Colour and not beside it.
  EXPECT_EQ(Describe(groups.pieces), expected);

  // Every control is visited once, in markup order; the group lists hold
  // the nested group box's list before its container's.
  std::vector<int> emitted;
  for (const DialogControl& c : groups.emission) emitted.push_back(c.templateIndex);
  // Indexes 0 to 10 occur once each, although the untitled group box has no markup. Box 1 comes
  // before label 0 because a group box is visited ahead of its members.
  EXPECT_EQ(emitted, std::vector<int>({1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // A list begins with the group box itself, followed by its members, which is why front() gives
  // the ids 13 and 10. Group boxes without members get no list.
  ASSERT_EQ(groups.groupLists.size(), 2u);
  EXPECT_EQ(groups.groupLists[0].front().id, 13);
  EXPECT_EQ(groups.groupLists[1].front().id, 10);
  // The top-level list has lost the members: 0, 2, 3 and 4 belong to the box with index 1, and 5
  // belongs to the box nested in it.
  std::vector<int> topLevel;
  for (const DialogControl& c : groups.controls) topLevel.push_back(c.templateIndex);
  EXPECT_EQ(topLevel, std::vector<int>({1, 6, 7, 8, 9, 10}));

  const CDialogItem frames = Parse(fx.dialogs.at("FRAMES"), "FRAMES");
  EXPECT_EQ(Describe(frames.pieces),
            Lines({"<dialog id=\"FRAMES\">", "<items>",
                   "<groupbox x=\"5\" y=\"5\" width=\"80\" height=\"40\" id=\"10\">", "<caption>", "'Titled'",
                   "</caption>", "</groupbox>", "<button x=\"5\" y=\"70\" width=\"50\" height=\"14\" id=\"1\">", "'OK'",
                   "</button>", "</items>", "</dialog>"}));
  // Only two of the five controls have an element, but all five stay in the list.
  EXPECT_EQ(frames.emission.size(), 5u);
}

TEST_P(DialogFixture, ControlTagsShowKindStyleIdAndHiddenState) {
  const FixtureResources fx = Resources("dialogs_controls.exe");
  const CDialogItem controls = Parse(fx.dialogs.at("CONTROLS"), "CONTROLS");
  // No element for the text-less edit, list and combo boxes, the icon, the
  // scroll bar and the control of a named class.
  const Lines expected = {
      "<dialog id=\"CONTROLS\">",
      "<caption>",
      "'Controls'",
      "</caption>",
      "<items>",
      "<button x=\"5\" y=\"5\" width=\"50\" height=\"14\" id=\"100\">",
      "'Push'",
      "</button>",
      "<button x=\"5\" y=\"20\" width=\"50\" height=\"14\" id=\"101\">",
      "'Default'",
      "</button>",
      "<checkbox x=\"5\" y=\"35\" width=\"50\" height=\"10\" id=\"102\">",
      "'Check'",
      "</checkbox>",
      "<checkbox x=\"5\" y=\"50\" width=\"50\" height=\"10\" id=\"103\">",
      "'Three'",
      "</checkbox>",
      "<button x=\"5\" y=\"65\" width=\"50\" height=\"10\" id=\"104\">",
      "'Radio'",
      "</button>",
      "<radiobutton x=\"5\" y=\"80\" width=\"50\" height=\"10\" id=\"105\">",
      "'Auto'",
      "</radiobutton>",
      "<edit style=\"ES_PASSWORD ES_NUMBER\" x=\"5\" y=\"95\" width=\"50\" height=\"12\" id=\"106\">",
      "'Secret'",
      "</edit>",
      "<edit style=\"ES_UPPERCASE\" x=\"5\" y=\"110\" width=\"50\" height=\"12\" id=\"107\">",
      "'Upper'",
      "</edit>",
      "<label style=\"SS_NOPREFIX\" x=\"5\" y=\"140\" width=\"50\" height=\"8\" id=\"109\">",
      "'Fish && Chips'",
      "</label>",
      "<label x=\"5\" y=\"155\" width=\"50\" height=\"8\" id=\"110\" hidden=\"yes\">",
      "'Hidden'",
      "</label>",
      "<groupbox x=\"200\" y=\"5\" width=\"90\" height=\"20\" id=\"111\">",
      "<caption>",
      "'Frame'",
      "</caption>",
      "</groupbox>",
      "<label x=\"100\" y=\"200\" width=\"30\" height=\"8\" id=\"65534\">",
      "'Max'",
      "</label>",
      "<label x=\"100\" y=\"220\" width=\"30\" height=\"8\">",
      "'None'",
      "</label>",
      "</items>",
      "</dialog>",
  };
  // The group box Frame has y 5 and still follows the label Hidden with y 155, so the markup is
  // not simply sorted by y.
  EXPECT_EQ(Describe(controls.pieces), expected);
  // Thirteen controls have an element; the remaining six are the ones named above.
  EXPECT_EQ(controls.emission.size(), 19u);  // every control, with or without markup
}

TEST_P(DialogFixture, DialogsWithoutTextsAreSkippedAndCaptionsStandAlone) {
  const FixtureResources fx = Resources("dialogs_forms.exe");
  struct Case {
    std::string id;
    bool skipped;
    Lines pieces;
  };
  // A dialog is skipped when neither its caption nor its controls give any text. With a caption
  // alone it is written, but without an empty <items> pair.
  const Case cases[] = {
      {"EMPTY", true, {}},
      {"EMPTY_TITLED",
       false,
       {"<dialog id=\"EMPTY_TITLED\">", "<caption>", "'Nothing inside'", "</caption>", "</dialog>"}},
      {"NOFONT", true, {}},
      {"NOFONT_TITLED",
       false,
       {"<dialog id=\"NOFONT_TITLED\">", "<caption>", "'Only a caption'", "</caption>", "</dialog>"}},
  };
  for (const Case& c : cases) {
    const CDialogItem item = Parse(fx.dialogs.at(c.id), c.id);
    EXPECT_EQ(item.skipped, c.skipped) << c.id;
    EXPECT_EQ(Describe(item.pieces), c.pieces) << c.id;
  }
  // The skipped dialog with a control still keeps it for the rebuild.
  EXPECT_EQ(Parse(fx.dialogs.at("NOFONT"), "NOFONT").emission.size(), 1u);
}

TEST_P(DialogFixture, ComboAndListBoxesShowTheirDialogInitItems) {
  const FixtureResources fx = Resources("dialogs_dlginit.exe");
  // The registry is one object for the whole process. It is cleared before use and again after
  // parsing, so that tables from one test cannot add items to dialogs of the same name in another.
  model::CDlgInitRegistry& registry = model::CDlgInitRegistry::Instance();
  registry.Clear();
  model::CDlgInitTable table;
  table.Parse(fx.dialogInit.at("COLOURS"));
  table.language = fx.languages.at("COLOURS");
  table.codePage = 1252;
  // The key must equal the id passed to Parse below, and the table has to be registered before
  // that call, because the items are looked up while the dialog is parsed. The table is moved away
  // and not used afterwards.
  registry.Register("COLOURS", std::move(table));

  const CDialogItem colours = Parse(fx.dialogs.at("COLOURS"), "COLOURS");
  // The pieces already contain the items, so the registry can be emptied before they are compared.
  registry.Clear();
  const Lines expected = {
      "<dialog id=\"COLOURS\">",
      "<caption>",
      "'Colours'",
      "</caption>",
      "<items>",
      "<combobox x=\"10\" y=\"10\" width=\"140\" height=\"60\" id=\"1001\">",
      "<item>",
      "'red'",
      "</item>",
      "<item>",
      "'green'",
      "</item>",
      "<item>",
      "'blue'",
      "</item>",
      "</combobox>",
      "<listbox x=\"10\" y=\"30\" width=\"140\" height=\"40\" id=\"1002\">",
      "<item>",
      "'one'",
      "</item>",
      "</listbox>",
      "</items>",
      "</dialog>",
  };
  EXPECT_EQ(Describe(colours.pieces), expected);

  // Without dialog init data the same dialog has no items at all.
  const CDialogItem bare = Parse(fx.dialogs.at("COLOURS"), "COLOURS");
  // Neither box has a text of its own. Without items both lose their element, and with nothing
  // left inside, the <items> pair goes too.
  EXPECT_EQ(Describe(bare.pieces),
            Lines({"<dialog id=\"COLOURS\">", "<caption>", "'Colours'", "</caption>", "</dialog>"}));
}

// Runs each TEST_P of the fixture once per architecture, including the one defined further down;
// the position of this line does not matter.
INSTANTIATE_TEST_SUITE_P(Architectures, DialogFixture, testing::Values("x86", "x64"));

TEST(DialogMarkup, LongTitlesAreCutTo256Characters) {
  // The parentheses matter: in braces the two values would be taken as a list of characters and
  // give a string of length 2.
  const std::u16string title(300, u'a');
  TemplateBuilder b;
  // The same long text serves as caption and as label, to show that the limit of 256 holds for
  // both.
  b.ExtendedHeader(1, title).ExtendedControl(model::kClassStatic, kVisibleChild, 0, 0, 10, 10, 5, title);
  const Lines expected = {"<dialog id=\"D\">",
                          "<caption>",
                          "'" + std::string(256, 'a') + "'",
                          "</caption>",
                          "<items>",
                          "<label x=\"0\" y=\"0\" width=\"10\" height=\"10\" id=\"5\">",
                          "'" + std::string(256, 'a') + "'",
                          "</label>",
                          "</items>",
                          "</dialog>"};
  EXPECT_EQ(Describe(Parse(b.bytes).pieces), expected);
}

TEST(DialogMarkup, NestingUpToTheControlLimitIsReadAndBeyondItRefused) {
  // Every group box lies in the one before it: the deepest nesting there
  // can be, at the largest control count accepted.
  const auto nested = [](std::size_t count) {
    TemplateBuilder b;
    b.ExtendedHeader(static_cast<std::uint16_t>(count), u"");
    // Each box is moved one unit right and down from the one before. Box 0 spans 0 to 3000 and box
    // 1 spans 1 to 3001, so box 1 sticks out by one unit and is still a member: full enclosure is
    // not required.
    for (std::size_t i = 0; i < count; ++i)
      b.ExtendedControl(model::kClassButton, kGroupBoxStyle, static_cast<std::int16_t>(i), static_cast<std::int16_t>(i),
                        3000, 3000, static_cast<std::uint16_t>(i), u"G");
    return b.bytes;
  };
  // The limit itself is accepted. Each level adds opening and closing tags, and the closing
  // </dialog> checked below shows that the markup was finished at this depth.
  const CDialogItem deep = Parse(nested(CDialogItem::kMaxControls));
  EXPECT_EQ(deep.emission.size(), CDialogItem::kMaxControls);
  EXPECT_EQ(deep.groupLists.size(), CDialogItem::kMaxControls - 1);  // the innermost has no members
  EXPECT_EQ(Describe(deep.pieces).back(), "</dialog>");
  // The template is well formed and holds as many controls as it announces, so only the limit can
  // cause the refusal.
  ExpectParserFailure(nested(CDialogItem::kMaxControls + 1), "one control too many");
}

// --- Label splitting ------------------------------------------------------

TEST(DialogMarkup, SplitDialogLabelFollowsTheHotkeyAndEscapeRules) {
  // style is the finished attribute text and not a number, and title tells a caption from a
  // control text; both change how an ampersand is treated.
  struct Case {
    std::u16string text;
    std::string style;
    bool title;
    Lines pieces;
  };
  const std::string noPrefix = " style=\"SS_NOPREFIX\"";
  // In a plain control text a single & becomes an inline tag and && becomes one & of text. In a
  // caption, or with SS_NOPREFIX, && stays as it is and a single & is a text piece of its own.
  // Pairs are taken from the left: &&&x gives '&', then the tag, then 'x'. The inline tags for %%,
  // %d and line breaks do not depend on this, and empty text pieces are not written.
  const Case cases[] = {
      {u"&Open", "", false, {"{&}", "'Open'"}},
      {u"&Open", "", true, {"'&'", "'Open'"}},
      {u"&Open", noPrefix, false, {"'&'", "'Open'"}},
      {u"Save && Exit", "", false, {"'Save & Exit'"}},
      {u"A && B", "", true, {"'A && B'"}},
      {u"Fish && Chips", noPrefix, false, {"'Fish && Chips'"}},
      {u"100%% done", "", false, {"'100'", "{%%}", "' done'"}},
      {u"Zoom: 100%", "", false, {"'Zoom: 100%'"}},
      {u"50%%", "", true, {"'50'", "{%%}"}},
      {u"%d files", "", false, {"{%d}", "' files'"}},
      {u"Line\nTwo\r", "", false, {"'Line'", "{\\n}", "'Two'", "{\\r}"}},
      {u"C:\\temp\\new", "", false, {"'C:\\temp\\new'"}},
      {u"E&xit", "", false, {"'E'", "{&}", "'xit'"}},
      {u"", "", false, {}},
      {u"&", "", false, {"{&}"}},
      {u"&", "", true, {"'&'"}},
      {u"a&", "", false, {"'a'", "{&}"}},
      {u"&&", "", false, {"'&'"}},
      {u"&&", "", true, {"'&&'"}},
      {u"&&", noPrefix, false, {"'&&'"}},
      {u"&&&x", "", false, {"'&'", "{&}", "'x'"}},
      {u"&&&x", noPrefix, false, {"'&&'", "'&'", "'x'"}},
      {u"A&&B&C", noPrefix, false, {"'A&&B'", "'&'", "'C'"}},
      {u"A&&B&C", "", true, {"'A&&B'", "'&'", "'C'"}},
      {u"A&&B&C", "", false, {"'A&B'", "{&}", "'C'"}},
      {u"& x", "", false, {"{&}", "' x'"}},
      {u"x &", "", false, {"'x '", "{&}"}},
      {u"x & ", noPrefix, false, {"'x '", "'&'", "' '"}},
      {u" plain, text ", "", false, {"' plain, text '"}},
      {u"Tab\there", "", false, {"'Tab\there'"}},
      {u"\u00dcn\u00efc\u00f6d\u00e9 &ok", "", false, {"'\u00dcn\u00efc\u00f6d\u00e9 '", "{&}", "'ok'"}},
  };
  for (const Case& c : cases) {
    // The pieces are written into the item, so each case needs a new one. The function works
    // without a parsed dialog before it.
    CDialogItem item;
    item.SplitDialogLabel(c.text, c.style, c.title);
    EXPECT_EQ(Describe(item.pieces), c.pieces) << Narrow(c.text) << " style '" << c.style << "' title " << c.title;
  }
}

// --- Output events --------------------------------------------------------

class RecordingSink : public frame::ComObject<frame::IEvents> {
 public:
  // Uses the same notation as Describe, so sent events and stored pieces can be compared by eye.
  // Only texts and tags are recorded; the other calls are answered with S_OK and leave no trace,
  // so segment borders are not checked.
  Lines events;
  frame::HRESULT Property(frame::IProperty*) override { return frame::S_OK; }
  frame::HRESULT StartOfInput(frame::IDocumentInformation*) override { return frame::S_OK; }
  frame::HRESULT EndOfInput() override { return frame::S_OK; }
  frame::HRESULT BeginSegment(frame::ISegment*) override { return frame::S_OK; }
  frame::HRESULT EndSegment() override { return frame::S_OK; }
  frame::HRESULT Text(frame::IText* text) override {
    std::u16string value;
    text->get_Text(&value);
    events.push_back("'" + Narrow(value) + "'");
    return frame::S_OK;
  }
  frame::HRESULT Tag(frame::ITag* tag) override {
    std::u16string text;
    // The flag is an integer filled in by the getter, and any value other than zero means inline.
    std::int32_t isInline = 0;
    tag->get_Text(&text);
    tag->get_IsInline(&isInline);
    events.push_back(isInline ? "{" + Narrow(text) + "}" : Narrow(text));
    return frame::S_OK;
  }
};

Lines Visit(model::CDialogResource& dialogs) {
  // The local pointer holds the sink until the events have been copied into the return value; the
  // visitor receives only the raw pointer.
  frame::ComPtr<RecordingSink> sink = frame::MakeObject<RecordingSink>();
  // The document state is shared by the whole process, so it is reset before each visit. Otherwise
  // the events could depend on which test ran earlier.
  markup::CDocumentState::Instance().Reset(1);
  const frame::ComponentInfo& component = frame::kComponents[0];
  markup::COutputVisitor visitor(sink.Get(), component, component.dualInterface);
  EXPECT_EQ(dialogs.Accept(visitor), 0);
  return sink->events;
}

TEST_P(DialogFixture, AboutBoxIsSentWithTheDialogLayout) {
  model::CDialogResource dialogs;
  dialogs.items.push_back(Parse(Resources("dialogs_about.exe").dialogs.at("IDD_ABOUT"), "IDD_ABOUT"));
  // Line breaks and tabs are sent as separate texts. <caption> and <items> stand at the same depth
  // as <dialog>, two tabs, and the controls one deeper. Nothing is put between a control's tags
  // and its text, since that would change the text.
  const Lines expected = {
      "<resources>",
      "'\n'",
      "'\t'",
      "<dialogs>",
      "'\n'",
      "'\t\t'",
      "<dialog id=\"IDD_ABOUT\">",
      "'\n'",
      "'\t\t'",
      "<caption>",
      "'About'",
      "</caption>",
      "'\n'",
      "'\t\t'",
      "<items>",
      "'\n'",
      "'\t\t\t'",
      "<label x=\"7\" y=\"7\" width=\"120\" height=\"8\">",
      "'Version 1.0'",
      "</label>",
      "'\n'",
      "'\t\t\t'",
      "<button x=\"70\" y=\"30\" width=\"50\" height=\"14\" id=\"1\">",
      "'OK'",
      "</button>",
      "'\n'",
      "'\t\t'",
      "</items>",
      "'\n'",
      "'\t\t'",
      "</dialog>",
      "'\n'",
      "'\t'",
      "</dialogs>",
      "'\n'",
      "</resources>",
      "'\n'",
  };
  EXPECT_EQ(Visit(dialogs), expected);
}

TEST(DialogOutput, EditTagsAreNotIndentedAndItemsAreNestedDeeper) {
  model::CDlgInitRegistry& registry = model::CDlgInitRegistry::Instance();
  registry.Clear();
  model::CDlgInitTable table;
  // The expected item shows what this table supplies: the text x for the combo box with id 7.
  table.Parse(Bytes({0x07, 0x00, 0x43, 0x01, 0x02, 0x00, 0x00, 0x00, 'x', 0x00, 0x00, 0x00}));
  // Registered under "D", the default id of Parse, which is how the built template finds its
  // items.
  registry.Register("D", std::move(table));
  TemplateBuilder b;
  b.ExtendedHeader(2, u"");
  b.ExtendedControl(model::kClassEdit, kVisibleChild, 0, 0, 10, 10, 6, u"E&dit");
  // The combo box has no title and would get no element; its single item is what makes it appear.
  b.ExtendedControl(model::kClassComboBox, kVisibleChild, 0, 20, 10, 10, 7, u"");
  model::CDialogResource dialogs;
  dialogs.items.push_back(Parse(b.bytes));
  // Cleared once the first dialog has been parsed: the items are part of its pieces by then, and
  // the visit at the end does not need the registry.
  registry.Clear();
  // A skipped dialog sends nothing.
  dialogs.items.push_back(Parse(TemplateBuilder().StandardHeader(0, 0, u"").bytes, "SKIPPED"));

  // The edit tag follows its line break without tabs, while the combo box after it has the usual
  // three and its items four. The label E&dit arrives as text, inline tag and text. The second
  // dialog leaves no event, not even a line break.
  const Lines expected = {
      "<resources>",
      "'\n'",
      "'\t'",
      "<dialogs>",
      "'\n'",
      "'\t\t'",
      "<dialog id=\"D\">",
      "'\n'",
      "'\t\t'",
      "<items>",
      "'\n'",
      "<edit x=\"0\" y=\"0\" width=\"10\" height=\"10\" id=\"6\">",
      "'E'",
      "{&}",
      "'dit'",
      "</edit>",
      "'\n'",
      "'\t\t\t'",
      "<combobox x=\"0\" y=\"20\" width=\"10\" height=\"10\" id=\"7\">",
      "'\n'",
      "'\t\t\t\t'",
      "<item>",
      "'x'",
      "</item>",
      "'\n'",
      "'\t\t\t'",
      "</combobox>",
      "'\n'",
      "'\t\t'",
      "</items>",
      "'\n'",
      "'\t\t'",
      "</dialog>",
      "'\n'",
      "'\t'",
      "</dialogs>",
      "'\n'",
      "</resources>",
      "'\n'",
  };
  EXPECT_EQ(Visit(dialogs), expected);
}

TEST(DialogOutput, OnlySkippedDialogsOpenNoGroup) {
  model::CDialogResource dialogs;
  dialogs.items.push_back(Parse(TemplateBuilder().StandardHeader(0, 0, u"").bytes));
  // The outer <resources> and <dialogs> tags are opened only when a dialog has something to send,
  // so the event list stays completely empty.
  EXPECT_EQ(Visit(dialogs), Lines());
}

}  // namespace
