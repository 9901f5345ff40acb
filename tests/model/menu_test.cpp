// Menu templates → menu model → markup events: the compiled menu fixtures in
// both template forms, hand-built templates for the forms no resource
// compiler writes, and every truncation of the fixtures' data.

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
#include "model/menus/CMenuCommand.h"
#include "model/menus/CMenuResource.h"
#include "platform/CodePages.h"
#include "tests/support/TestEnvironment.h"

namespace {

using model::CMenuCommand;
using model::CMenuItem;
using model::CMenuResource;

std::string Narrow(const std::u16string& text) {
  return platform::CodePages::ToAnsi(text);
}

// One event as the sink received it.
struct Event {
  bool isTag = false;
  std::u16string text, name;
  std::int32_t start = 0, end = 0, isInline = 0;
};

class RecordingSink final : public frame::ComObject<frame::IEvents> {
 public:
  std::vector<Event> events;

  frame::HRESULT Property(frame::IProperty*) override { return frame::S_OK; }
  frame::HRESULT StartOfInput(frame::IDocumentInformation*) override { return frame::S_OK; }
  frame::HRESULT EndOfInput() override { return frame::S_OK; }
  frame::HRESULT BeginSegment(frame::ISegment*) override { return frame::S_OK; }
  frame::HRESULT EndSegment() override { return frame::S_OK; }
  frame::HRESULT Text(frame::IText* text) override {
    Event e;
    text->get_Text(&e.text);
    events.push_back(e);
    return frame::S_OK;
  }
  frame::HRESULT Tag(frame::ITag* tag) override {
    Event e;
    e.isTag = true;
    tag->get_Text(&e.text);
    tag->get_Name(&e.name);
    tag->get_IsStartTag(&e.start);
    tag->get_IsEndTag(&e.end);
    tag->get_IsInline(&e.isInline);
    events.push_back(e);
    return frame::S_OK;
  }
};

bool IsLayout(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'\t' || c == u'\n'; });
}

// The events as one readable text: tags as written, inline tags in braces,
// label text in quotes, layout white space as it is.
std::string Render(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events) {
    if (!e.isTag)
      out += IsLayout(e.text) && !e.text.empty() ? Narrow(e.text) : "'" + Narrow(e.text) + "'";
    else if (e.isInline)
      out += "{" + Narrow(e.text) + "}";
    else
      out += Narrow(e.text);
  }
  return out;
}

// Every tag event carries the flags and bare name its text implies.
void ExpectConsistentTags(const std::vector<Event>& events) {
  for (const Event& e : events) {
    if (!e.isTag || e.isInline) {
      if (e.isTag) {
        EXPECT_EQ(e.name, e.text);
      }
      continue;
    }
    const std::string text = Narrow(e.text);
    const bool end = text.rfind("</", 0) == 0;
    const bool standalone = text.size() > 2 && text.compare(text.size() - 2, 2, "/>") == 0;
    EXPECT_EQ(e.end, end ? 1 : 0) << text;
    EXPECT_EQ(e.start, !end && !standalone ? 1 : 0) << text;
    const std::size_t from = end ? 2 : 1;
    const std::string name = text.substr(from, text.find_first_of(" />", from) - from);
    EXPECT_EQ(Narrow(e.name), name) << text;
  }
}

// The markup of one menu as the only resource of a document.
std::string MenuMarkup(CMenuResource& menu) {
  markup::CDocumentState::Instance().Reset(1);
  frame::ComPtr<RecordingSink> sink = frame::MakeObject<RecordingSink>();
  markup::COutputVisitor visitor(sink.Get(), frame::kComponents[0], frame::IWin32BinaryParser::kIid);
  EXPECT_EQ(menu.Accept(visitor), 0);
  ExpectConsistentTags(sink->events);
  return Render(sink->events);
}

// Markup of the menu alone, without the document's outer elements.
std::string MenuBody(CMenuResource& menu) {
  const std::string prefix = "<resources>\n\t<menus>\n", suffix = "\t</menus>\n</resources>\n";
  std::string all = MenuMarkup(menu);
  EXPECT_EQ(all.substr(0, prefix.size()), prefix);
  EXPECT_GE(all.size(), prefix.size() + suffix.size());
  EXPECT_EQ(all.substr(all.size() - suffix.size()), suffix);
  return all.substr(prefix.size(), all.size() - prefix.size() - suffix.size());
}

// A menu of a compiled fixture with its header as the image reader reads it,
// and a copy of its data.
struct FixtureMenu {
  std::unique_ptr<CMenuResource> menu;
  std::vector<std::uint8_t> data;
};

FixtureMenu LoadMenu(const std::string& arch, const std::string& file, const std::string& id) {
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(testsupport::Fixture(arch, file).u16string()), frame::S_OK);
  reader.EnumerateResources();
  for (auto& entry : reader.Resources()) {
    if (entry->Kind() != model::ResourceKind::Menu || entry->identifierText != id) continue;
    EXPECT_EQ(reader.GetResourceBuffer(*entry), 0);
    FixtureMenu result;
    result.data.assign(reader.ResourceData().begin(), reader.ResourceData().end());
    result.menu = std::make_unique<CMenuResource>(static_cast<const CMenuResource&>(*entry));
    return result;
  }
  ADD_FAILURE() << "no menu " << id << " in " << file;
  return {};
}

FixtureMenu ReadMenu(const std::string& arch, const std::string& file, const std::string& id) {
  FixtureMenu m = LoadMenu(arch, file, id);
  if (m.menu) CMenuCommand().Execute(m.data, *m.menu);
  return m;
}

// Builds menu templates byte by byte for the cases compilers do not write.
struct TemplateBuilder {
  std::vector<std::uint8_t> bytes;
  TemplateBuilder& Word(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  TemplateBuilder& Dword(std::uint32_t v) { return Word(static_cast<std::uint16_t>(v)).Word(v >> 16); }
  TemplateBuilder& Sz(std::u16string_view text) {
    for (char16_t c : text) Word(c);
    return Word(0);
  }
  TemplateBuilder& Align4() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
  // Standard entries.
  TemplateBuilder& Item(std::uint16_t flags, std::uint16_t id, std::u16string_view text) {
    return Word(flags).Word(id).Sz(text);
  }
  TemplateBuilder& Popup(std::uint16_t flags, std::u16string_view text) { return Word(flags | 0x10).Sz(text); }
  // Extended entries.
  TemplateBuilder& ExItem(std::uint32_t type, std::uint32_t id, std::uint16_t flags, std::u16string_view text) {
    Dword(type).Dword(0).Dword(id).Word(flags).Sz(text).Align4();
    if (flags & 1) Dword(0x1234);
    return *this;
  }
};

std::unique_ptr<CMenuResource> Execute(const std::vector<std::uint8_t>& data, std::uint16_t version = 0) {
  auto menu = std::make_unique<CMenuResource>();
  menu->identifierText = "7";
  menu->version = version;
  menu->size = static_cast<std::uint32_t>(data.size());
  CMenuCommand().Execute(data, *menu);
  return menu;
}

class MenuFixtureTest : public testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Arch, MenuFixtureTest, testing::Values("x86", "x64"));

TEST_P(MenuFixtureTest, WorkedExampleMenuBarGivesTheDocumentedEvents) {
  FixtureMenu m = ReadMenu(GetParam(), "menus_worked_example.exe", "MAINMENU");
  ASSERT_TRUE(m.menu);
  EXPECT_EQ(MenuMarkup(*m.menu),
            "<resources>\n"
            "\t<menus>\n"
            "\t<menu id=\"MAINMENU\">\n"
            "\t\t<item>{&}'File'</item>\n"
            "\t\t<menu>\n"
            "\t\t\t<item id=\"100\">{&}'Open'<shortcut>'Ctrl'{+}'O'</shortcut></item>\n"
            "\t\t\t<separator/>\n"
            "\t\t\t<item id=\"101\">'E'{&}'xit'</item>\n"
            "\t\t</menu>\n"
            "\t\t<item>{&}'Help'</item>\n"
            "\t\t<menu>\n"
            "\t\t\t<item id=\"102\">{&}'About'</item>\n"
            "\t\t</menu>\n"
            "\t</menu>\n"
            "\t</menus>\n"
            "</resources>\n");
}

TEST_P(MenuFixtureTest, WorkedExampleModelKeepsEveryBinaryField) {
  FixtureMenu m = ReadMenu(GetParam(), "menus_worked_example.exe", "MAINMENU");
  ASSERT_TRUE(m.menu);
  const auto& records = m.menu->records;
  ASSERT_EQ(records.size(), 3u);  // opening record, File, Help
  EXPECT_TRUE(records[0].HoldsNoEntry());
  EXPECT_EQ(records[0].children.size(), 0u);

  const CMenuItem& file = records[1];
  EXPECT_EQ(file.optionFlags, 0x0010);
  EXPECT_EQ(file.commandId, 0xFFFF);
  ASSERT_EQ(file.children.size(), 3u);
  EXPECT_EQ(file.children[0].commandId, 100);
  EXPECT_EQ(file.children[1].optionFlags, 0);  // separator: flags and id 0, empty text
  EXPECT_EQ(file.children[1].commandId, 0);
  EXPECT_EQ(file.children[2].optionFlags, 0x0080);
  EXPECT_EQ(file.children[2].commandId, 101);

  const CMenuItem& help = records[2];
  EXPECT_EQ(help.optionFlags, 0x0090);
  ASSERT_EQ(help.children.size(), 2u);  // About, then the closing record
  EXPECT_TRUE(help.children[1].HoldsNoEntry());
  EXPECT_EQ(help.trailingWordCount, 0u);
  // Standard records leave the extended fields unset, and the splitter is shared.
  EXPECT_EQ(file.children[0].type, CMenuItem::kUnset32);
  EXPECT_EQ(file.children[0].splitter, m.menu->splitter);
}

struct FixtureMarkupCase {
  const char* menuId;
  const char* body;
};

class MenuEdgeMarkupTest : public testing::TestWithParam<FixtureMarkupCase> {};

TEST_P(MenuEdgeMarkupTest, FixtureMenuGivesItsMarkup) {
  for (const char* arch : {"x86", "x64"}) {
    FixtureMenu m = ReadMenu(arch, "menus_edge_cases.exe", GetParam().menuId);
    ASSERT_TRUE(m.menu);
    EXPECT_EQ(MenuBody(*m.menu), GetParam().body) << arch;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MenuEdgeMarkupTest,
                         testing::Values(
                             // One pop-up at the top level; "&&" is one text piece; shortcuts at
                             // either end of a text; ids 0 and 65535 get no attribute; a nested
                             // pop-up that ends its level, whose last entry is a separator.
                             FixtureMarkupCase{"EDGES",
                                               "\t<menu id=\"EDGES\">\n"
                                               "\t\t<item>{&}'Edit'</item>\n"
                                               "\t\t<menu>\n"
                                               "\t\t\t<item>'Save & Exit'</item>\n"
                                               "\t\t\t<item><shortcut>'F1'</shortcut></item>\n"
                                               "\t\t\t<item id=\"7\">'Find'<shortcut></shortcut></item>\n"
                                               "\t\t\t<item>{&}'More'</item>\n"
                                               "\t\t\t<menu>\n"
                                               "\t\t\t\t<item id=\"8\">'Deep'</item>\n"
                                               "\t\t\t\t<separator/>\n"
                                               "\t\t\t</menu>\n"
                                               "\t\t</menu>\n"
                                               "\t</menu>\n"},
                             // A command entry that ends the top level closes the menu element.
                             FixtureMarkupCase{"TOPITEM",
                                               "\t<menu id=\"TOPITEM\">\n"
                                               "\t\t<item>{&}'File'</item>\n"
                                               "\t\t<menu>\n"
                                               "\t\t\t<item id=\"1\">{&}'New'</item>\n"
                                               "\t\t</menu>\n"
                                               "\t\t<item id=\"2\">{&}'Help'</item>\n"
                                               "\t</menu>\n"},
                             // Extended: pop-ups carry their id; ids above 65535 in full; -1 and 0
                             // get no attribute; MFT_SEPARATOR is a separator.
                             FixtureMarkupCase{"EDGESEX",
                                               "\t<menu id=\"EDGESEX\">\n"
                                               "\t\t<item id=\"300\">{&}'Edit'</item>\n"
                                               "\t\t<menu>\n"
                                               "\t\t\t<item id=\"70000\">'Big'</item>\n"
                                               "\t\t\t<item>'None'</item>\n"
                                               "\t\t\t<separator/>\n"
                                               "\t\t\t<item id=\"301\">'Edit'</item>\n"
                                               "\t\t\t<menu>\n"
                                               "\t\t\t\t<item id=\"302\">'Last'</item>\n"
                                               "\t\t\t</menu>\n"
                                               "\t\t</menu>\n"
                                               "\t</menu>\n"}));

TEST_P(MenuFixtureTest, ExtendedMenuReadsFieldsAcrossPopupPadding) {
  FixtureMenu m = ReadMenu(GetParam(), "menus_edge_cases.exe", "EDGESEX");
  ASSERT_TRUE(m.menu);
  EXPECT_TRUE(m.menu->IsExtended());
  EXPECT_EQ(m.menu->headerOffset, 4);
  const auto& records = m.menu->records;
  ASSERT_EQ(records.size(), 2u);
  // "&Edit" has an odd length: two padding bytes before its help id.
  const CMenuItem& edit = records[1];
  EXPECT_EQ(edit.id, 300u);
  EXPECT_EQ(edit.flags, 0x0081);
  EXPECT_EQ(edit.helpId, 77u);
  ASSERT_EQ(edit.children.size(), 5u);  // Big, None, separator, Edit, closing record
  EXPECT_EQ(edit.children[0].id, 70000u);
  EXPECT_EQ(edit.children[1].id, 0xFFFFFFFFu);
  EXPECT_EQ(edit.children[2].type, CMenuCommand::kMftSeparator);
  // "Edit" has an even length: its help id follows the terminator directly.
  const CMenuItem& inner = edit.children[3];
  EXPECT_EQ(inner.helpId, 78u);
  EXPECT_EQ(inner.state, 0x3u);  // MFS_GRAYED kept as read
  EXPECT_EQ(inner.optionFlags, CMenuItem::kUnset16);
  EXPECT_TRUE(edit.children[4].HoldsNoEntry());
  // A command entry keeps its help id unset.
  EXPECT_EQ(edit.children[0].helpId, CMenuItem::kUnset32);
}

TEST_P(MenuFixtureTest, EveryTruncationOfTheDataIsAParseFailure) {
  for (const auto& [file, id] :
       std::vector<std::pair<std::string, std::string>>{{"menus_worked_example.exe", "MAINMENU"},
                                                        {"menus_edge_cases.exe", "EDGES"},
                                                        {"menus_edge_cases.exe", "TOPITEM"},
                                                        {"menus_edge_cases.exe", "EDGESEX"}}) {
    FixtureMenu m = LoadMenu(GetParam(), file, id);
    ASSERT_TRUE(m.menu);
    ASSERT_EQ(m.menu->size, m.data.size());
    const std::size_t headerSize = m.menu->IsExtended() ? 8 : 4;
    for (std::size_t length = 0; length < m.data.size(); ++length) {
      // The resource keeps its full size: the shorter data end the reading.
      std::span<const std::uint8_t> cut(m.data.data(), length);
      if (length == headerSize) {
        EXPECT_NO_THROW(CMenuCommand().Execute(cut, *m.menu));  // a header alone is an empty menu
        continue;
      }
      EXPECT_THROW(CMenuCommand().Execute(cut, *m.menu), frame::CParserException) << id << " cut to " << length;
    }
    EXPECT_NO_THROW(CMenuCommand().Execute(m.data, *m.menu)) << id;
  }
}

TEST(MenuReaderTest, ParseFailureCarriesTheCorruptedDocumentMessage) {
  TemplateBuilder t;
  t.Word(0).Word(0).Popup(0x80, u"&File");  // a pop-up whose entries are missing
  try {
    Execute(t.bytes);
    FAIL() << "no exception";
  } catch (const frame::CParserException& e) {
    EXPECT_EQ(e.Message(), frame::kCorruptedDocumentMessage);
  }
}

TEST(MenuReaderTest, TrailingWordsAfterTheLastTopLevelEntryAreKeptOnIt) {
  // A last top-level pop-up followed by one zero word.
  TemplateBuilder popup;
  popup.Word(0).Word(0).Popup(0x80, u"&File").Item(0x80, 1, u"&New").Word(0);
  auto menu = Execute(popup.bytes);
  ASSERT_EQ(menu->records.size(), 2u);
  EXPECT_EQ(menu->records[1].trailingWordCount, 1u);
  EXPECT_EQ(menu->records[1].trailingWords, std::vector<std::uint16_t>{0});
  EXPECT_EQ(MenuBody(*menu),
            "\t<menu id=\"7\">\n\t\t<item>{&}'File'</item>\n\t\t<menu>\n\t\t\t<item id=\"1\">{&}'New'</item>\n"
            "\t\t</menu>\n\t</menu>\n");

  // After a last top-level command entry, too: they are not read as entries.
  TemplateBuilder command;
  command.Word(0).Word(0).Item(0x80, 5, u"Go").Word(0).Word(0x1234);
  menu = Execute(command.bytes);
  ASSERT_EQ(menu->records.size(), 2u);
  EXPECT_EQ(menu->records[1].trailingWords, (std::vector<std::uint16_t>{0, 0x1234}));
  EXPECT_EQ(MenuBody(*menu), "\t<menu id=\"7\">\n\t\t<item id=\"5\">'Go'</item>\n\t</menu>\n");

  // Extended form: counted on the last top-level pop-up.
  TemplateBuilder ex;
  ex.Word(1).Word(4).Dword(0).ExItem(0, 10, 0x81, u"Edit").ExItem(0, 11, 0x80, u"Cut").Word(0);
  menu = Execute(ex.bytes, 1);
  ASSERT_EQ(menu->records.size(), 2u);
  EXPECT_EQ(menu->records[1].trailingWordCount, 1u);

  // A trailing odd byte is no word.
  popup.bytes.push_back(0);
  EXPECT_THROW(Execute(popup.bytes), frame::CParserException);
}

TEST(MenuReaderTest, NestedLastPopupsStillCountTrailingWordsAtTheTopLevel) {
  // File's last entry is a pop-up; after the last top-level pop-up Help the
  // zero word still belongs to Help and is not read as another entry.
  TemplateBuilder t;
  t.Word(0)
      .Word(0)
      .Popup(0x00, u"File")
      .Popup(0x80, u"Recent")
      .Item(0x80, 1, u"One")
      .Popup(0x80, u"Help")
      .Item(0x80, 2, u"About")
      .Word(0);
  auto menu = Execute(t.bytes);
  ASSERT_EQ(menu->records.size(), 3u);
  EXPECT_EQ(menu->records[2].trailingWordCount, 1u);
  EXPECT_EQ(MenuBody(*menu),
            "\t<menu id=\"7\">\n"
            "\t\t<item>'File'</item>\n\t\t<menu>\n"
            "\t\t\t<item>'Recent'</item>\n\t\t\t<menu>\n\t\t\t\t<item id=\"1\">'One'</item>\n\t\t\t</menu>\n"
            "\t\t</menu>\n"
            "\t\t<item>'Help'</item>\n\t\t<menu>\n\t\t\t<item id=\"2\">'About'</item>\n\t\t</menu>\n"
            "\t</menu>\n");
}

TEST(MenuReaderTest, LastEntryWithIdZeroClosesItsLevelLikeTheOthers) {
  TemplateBuilder t;
  t.Word(0).Word(0).Popup(0x00, u"A").Item(0x80, 0, u"Zero").Popup(0x80, u"B").Item(0x80, 3, u"Three");
  auto menu = Execute(t.bytes);
  EXPECT_EQ(MenuBody(*menu),
            "\t<menu id=\"7\">\n"
            "\t\t<item>'A'</item>\n\t\t<menu>\n\t\t\t<item>'Zero'</item>\n\t\t</menu>\n"
            "\t\t<item>'B'</item>\n\t\t<menu>\n\t\t\t<item id=\"3\">'Three'</item>\n\t\t</menu>\n"
            "\t</menu>\n");
}

TEST(MenuReaderTest, AHeaderAloneIsAnEmptyMenuButEntriesWithoutALastOneAreNot) {
  TemplateBuilder empty;
  empty.Word(0).Word(0);
  auto menu = Execute(empty.bytes);
  ASSERT_EQ(menu->records.size(), 2u);
  EXPECT_TRUE(menu->records[1].HoldsNoEntry());
  EXPECT_EQ(MenuBody(*menu), "\t<menu id=\"7\">\n\t</menu>\n");

  TemplateBuilder emptyEx;
  emptyEx.Word(1).Word(4).Dword(9);
  EXPECT_EQ(MenuBody(*Execute(emptyEx.bytes, 1)), "\t<menu id=\"7\">\n\t</menu>\n");

  // Entries that run to the end of the data without MF_END on the top level.
  TemplateBuilder open;
  open.Word(0).Word(0).Item(0, 4, u"Four");
  EXPECT_THROW(Execute(open.bytes), frame::CParserException);
  TemplateBuilder openEx;
  openEx.Word(1).Word(4).Dword(0).ExItem(0, 4, 0, u"Four");
  EXPECT_THROW(Execute(openEx.bytes, 1), frame::CParserException);
}

TEST(MenuReaderTest, HeaderWordsAreKeptButItemsStartAfterTheHeader) {
  // A header size of 12 and a header offset of 40 do not move the items;
  // a first word that is neither 0 nor 1 is read as a standard menu.
  for (std::uint16_t version : {std::uint16_t{0}, std::uint16_t{2}}) {
    TemplateBuilder t;
    t.Word(version).Word(12).Item(0x80, 1, u"X");
    auto menu = Execute(t.bytes, version);
    EXPECT_FALSE(menu->IsExtended());
    EXPECT_EQ(menu->IsStandard(), version == 0);
    EXPECT_EQ(MenuBody(*menu), "\t<menu id=\"7\">\n\t\t<item id=\"1\">'X'</item>\n\t</menu>\n");
  }
  TemplateBuilder ex;
  ex.Word(1).Word(40).Dword(0).ExItem(0, 1, 0x80, u"X");
  EXPECT_EQ(MenuBody(*Execute(ex.bytes, 1)), "\t<menu id=\"7\">\n\t\t<item id=\"1\">'X'</item>\n\t</menu>\n");
}

TEST(MenuReaderTest, ExtendedIdsAreSignedAndExtendedSeparatorsNeedNoEmptyText) {
  TemplateBuilder t;
  t.Word(1)
      .Word(4)
      .Dword(0)
      .ExItem(0, 65535, 0, u"A")
      .ExItem(0, 0x80000000, 0, u"B")
      .ExItem(0, 65536, 0, u"C")
      .ExItem(0x800, 12, 0x80, u"ignored");
  EXPECT_EQ(MenuBody(*Execute(t.bytes, 1)),
            "\t<menu id=\"7\">\n"
            "\t\t<item>'A'</item>\n"
            "\t\t<item>'B'</item>\n"
            "\t\t<item id=\"65536\">'C'</item>\n"
            "\t\t<separator/>\n"
            "\t</menu>\n");
}

TEST(MenuReaderTest, NestingBeyondTheLimitIsAParseFailureNotACrash) {
  auto nested = [](int levels) {
    TemplateBuilder t;
    t.Word(0).Word(0);
    for (int i = 0; i < levels; ++i) t.Popup(0x80, u"P");
    t.Item(0x80, 1, u"Leaf");
    return t.bytes;
  };
  // The deepest accepted entry stands at level kMaxNesting.
  EXPECT_NO_THROW(Execute(nested(CMenuCommand::kMaxNesting)));
  EXPECT_THROW(Execute(nested(CMenuCommand::kMaxNesting + 1)), frame::CParserException);
  EXPECT_THROW(Execute(nested(100000)), frame::CParserException);
}

TEST(MenuReaderTest, ReadingAgainReplacesTheRecords) {
  TemplateBuilder t;
  t.Word(0).Word(0).Item(0x80, 1, u"X");
  auto menu = Execute(t.bytes);
  CMenuCommand().Execute(t.bytes, *menu);
  EXPECT_EQ(menu->records.size(), 2u);
}

struct LabelCase {
  std::u16string text;
  const char* pieces;
};

class MenuLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(MenuLabelTest, TextSplitsIntoItsPieces) {
  CMenuItem record;
  record.SplitMenuLabel(GetParam().text);
  std::vector<Event> events;
  for (const auto& piece : record.pieces) {
    Event e;
    if (const auto* tag = markup::AsTag(piece)) {
      e.isTag = true;
      e.text = tag->tagText;
      e.isInline = tag->inlineFlag;
    } else {
      e.text = markup::AsText(piece)->text;
    }
    events.push_back(e);
  }
  EXPECT_EQ(Render(events), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, MenuLabelTest,
    testing::Values(LabelCase{u"&Open\tCtrl+O", "{&}'Open'<shortcut>'Ctrl'{+}'O'</shortcut>"},
                    LabelCase{u"Save && Exit", "'Save & Exit'"}, LabelCase{u"\tF1", "<shortcut>'F1'</shortcut>"},
                    LabelCase{u"Find\t", "'Find'<shortcut></shortcut>"},
                    // Separators are plain text before the tab, inline tags after it.
                    LabelCase{u"Ctrl++", "'Ctrl++'"}, LabelCase{u"\tCtrl++", "<shortcut>'Ctrl'{+}'+'</shortcut>"},
                    LabelCase{u"A\tShift+Ctrl,K", "'A'<shortcut>'Shift'{+}'Ctrl'{,}'K'</shortcut>"},
                    // Control characters travel as escapes, a backslash as itself.
                    LabelCase{u"Line\nTwo\r", "'Line'{\\n}'Two'{\\r}"}, LabelCase{u"C:\\new", "'C:\\new'"},
                    // "%" is plain text in menus; a text never ends in a blank.
                    LabelCase{u"100% done", "'100% done'"}, LabelCase{u"", ""}));

}  // namespace
