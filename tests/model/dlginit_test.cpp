// Dialog init data: reading into the registry (order of controls, runs of a
// control, narrow text in the resource's code page), the registry's lookups,
// the rebuild of records, and damaged data.

#include <gtest/gtest.h>

#include "frame/ComObject.h"
#include "frame/Components.h"
#include "frame/Exceptions.h"
#include "frame/FilterInterfaces.h"
#include "image/CResourceParserImpl.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/dlginit/CDlgInitCommand.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "model/dlginit/CDlgInitResource.h"
#include "model/strings/CStringBlockResource.h"
#include "platform/ByteCursor.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::string_view_literals;
using model::CDlgInitRegistry;
using model::CDlgInitTable;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// The data and identity of one dialog init resource of a compiled fixture.
struct FixtureResource {
  // A copy of the resource's bytes. The reader that supplied them is local to LoadDialogInit and
  // is gone by the time a test uses them.
  Bytes data;
  model::CDlgInitResource resource;
};

// Finds the dialog init entry whose identifier text equals `id` and copies out its bytes and
// header fields. The checks inside are EXPECT, not ASSERT, because a fatal assertion can't be used
// in a function that returns a value; a failed step is therefore recorded and the loading goes on.
FixtureResource LoadDialogInit(const std::string& arch, const std::string& file, const std::string& id) {
  image::CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(testsupport::Fixture(arch, file).u16string()), frame::S_OK);
  reader.EnumerateResources();
  for (const auto& entry : reader.Resources()) {
    if (entry->Kind() != model::ResourceKind::DialogInit || entry->identifierText != id) continue;
    EXPECT_EQ(reader.GetResourceBuffer(*entry), 0);
    FixtureResource out;
    out.data.assign(reader.ResourceData().begin(), reader.ResourceData().end());
    // Language and code page come from the entry, not from the data, so they have to be carried
    // along for CDlgInitCommand to hand them to the registered table.
    out.resource.identifierText = entry->identifierText;
    out.resource.language = entry->language;
    out.resource.codePage = entry->codePage;
    out.resource.size = entry->size;
    return out;
  }
  // Marks the test as failed but doesn't stop it: the caller goes on with empty data and a default
  // resource.
  ADD_FAILURE() << "no dialog init resource " << id << " in " << file;
  return {};
}

// Low byte first, as in the binary: 0x0143 becomes 43 01.
void AppendWord(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// One record as it stands in the binary; `data` is taken with its zero bytes.
Bytes Record(std::uint16_t control, std::string_view data, std::uint16_t high = 0, std::uint16_t message = 0x0143) {
  // Eight bytes of header, then the data without padding: control, message, low and high word of
  // the length. Record(5, "abc\0"sv) gives 05 00 43 01 04 00 00 00 61 62 63 00. Callers need the
  // `sv` suffix, since a view made from a plain literal would stop at the first zero byte and lose
  // the terminator.
  Bytes out;
  AppendWord(out, control);
  AppendWord(out, message);
  AppendWord(out, static_cast<std::uint16_t>(data.size()));
  AppendWord(out, high);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Joins the records in the order given and closes them with a zero word, which stands where the
// next control id would be. Without records the result is just 00 00.
Bytes Resource(std::initializer_list<Bytes> records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  AppendWord(out, 0);
  return out;
}

// Goes straight to the table, past CDlgInitCommand. Reading errors therefore arrive as
// platform::CursorError, and language and code page aren't taken from a resource; tests that need
// them set them by hand.
CDlgInitTable Parse(const Bytes& data) {
  CDlgInitTable table;
  table.Parse(data);
  return table;
}

class DialogInitTest : public testing::TestWithParam<std::string> {
 protected:
  // The registry is one instance for the whole process, so tables and language left by another
  // test would show up here. Clearing on both sides keeps the tests independent of their order.
  void SetUp() override { CDlgInitRegistry::Instance().Clear(); }
  void TearDown() override { CDlgInitRegistry::Instance().Clear(); }
};

TEST_P(DialogInitTest, FixtureIsRegisteredWithItemsPerControlInTheResourceCodePage) {
  FixtureResource fx = LoadDialogInit(GetParam(), "dlginit_records.exe", "300");
  model::CDlgInitCommand().Execute(fx.data, fx.resource);

  CDlgInitRegistry& registry = CDlgInitRegistry::Instance();
  ASSERT_NE(registry.Find("300"), nullptr);
  // Three records of control 1001 and two of control 1002.
  EXPECT_EQ(registry.Find("300")->RecordCount(), 5u);
  EXPECT_EQ(registry.Language(), 0) << "only asking for items sets the language";
  // Red, green and blue stay in their order; "Gr\xfcn" is code page 1252.
  EXPECT_EQ(registry.Items("300", 1001), (Strings{"Rot", "Gr\xfcn", "Blau"}));
  // The Items call above found dialog 300 and took over the language of its table.
  EXPECT_EQ(registry.Language(), 0x0407);
  // ItemTexts gives the same items converted to UTF-16: byte FC becomes U+00FC under code page
  // 1252, while Items returns the bytes untouched.
  EXPECT_EQ(registry.ItemTexts("300", 1001), (std::vector<std::u16string>{u"Rot", u"Grün", u"Blau"}));
  // The two runs of control 1002 are both kept, in resource order.
  EXPECT_EQ(registry.Items("300", 1002), (Strings{"eins", "zwei"}));
  // Neither a control without records nor an unknown dialog is an error; both give an empty list.
  EXPECT_TRUE(registry.Items("300", 1003).empty());
  EXPECT_TRUE(registry.Items("999", 1001).empty());
}

TEST_P(DialogInitTest, FixtureIsRebuiltByAscendingControlWithItsSourceBytes) {
  FixtureResource fx = LoadDialogInit(GetParam(), "dlginit_records.exe", "300");
  model::CDlgInitCommand().Execute(fx.data, fx.resource);
  // The expected bytes come to 66: one record of 12, four of 13 and the closing word. In "Gr\xfcn"
  // the hex escape ends before the n only because n is not a hex digit; a letter from a to f there
  // would be swallowed by it.
  const Bytes expected = Resource({Record(1001, "Rot\0"sv), Record(1001, "Gr\xfcn\0"sv), Record(1001, "Blau\0"sv),
                                   Record(1002, "eins\0"sv), Record(1002, "zwei\0"sv)});
  EXPECT_EQ(CDlgInitRegistry::Instance().Find("300")->Rebuild(), expected);
}

TEST_P(DialogInitTest, ResourceWithoutRecordsIsRegisteredAndRebuiltAsOneZeroWord) {
  FixtureResource fx = LoadDialogInit(GetParam(), "dlginit_records.exe", "301");
  model::CDlgInitCommand().Execute(fx.data, fx.resource);
  const CDlgInitTable* table = CDlgInitRegistry::Instance().Find("301");
  // Fatal, because the lines below dereference the pointer. An empty resource still gets a table,
  // which tells it apart from an id that was never registered.
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RecordCount(), 0u);
  EXPECT_EQ(table->Rebuild(), (Bytes{0, 0}));
}

TEST_P(DialogInitTest, EveryTruncationOfTheFixtureIsACorruptedDocument) {
  for (const std::string id : {"300", "301"}) {
    FixtureResource fx = LoadDialogInit(GetParam(), "dlginit_records.exe", id);
    for (std::size_t length = 0; length < fx.data.size(); ++length) {
      // Only the view gets shorter; fx.resource keeps its full size, so the end of the data must
      // be what stops the reading.
      std::span<const std::uint8_t> cut(fx.data.data(), length);
      try {
        // The command must report damage as CParserException. A CursorError that got through would
        // not be caught here and would fail the test.
        model::CDlgInitCommand().Execute(cut, fx.resource);
        ADD_FAILURE() << "resource " << id << " cut to " << length << " bytes was accepted";
      } catch (const frame::CParserException& e) {
        EXPECT_EQ(e.Message(), frame::kCorruptedDocumentMessage);
      }
    }
    EXPECT_EQ(CDlgInitRegistry::Instance().Find(id), nullptr) << "a damaged resource is not registered";
  }
}

// Each value is the architecture passed to testsupport::Fixture, so every test of the suite runs
// once per build of the fixture.
INSTANTIATE_TEST_SUITE_P(Architectures, DialogInitTest, testing::Values("x86", "x64"));

// --- Rebuild ------------------------------------------------------------

struct RebuildCase {
  // Becomes part of the test's name through the lambda at the end of the instantiation, so it must
  // be unique and made of letters and digits only.
  std::string name;
  Bytes source;
  // Translated items by control id. Controls not listed here never reach SetItems and keep their
  // source records.
  std::map<std::uint16_t, Strings> translated;
  Bytes expected;
};

class RebuildTest : public testing::TestWithParam<RebuildCase> {};

TEST_P(RebuildTest, WritesTranslatedItemsAndKeepsTheRest) {
  CDlgInitTable table = Parse(GetParam().source);
  for (const auto& [control, items] : GetParam().translated) table.SetItems(control, items);
  // Translations are matched to records by position within the control: for Red and Blue, the list
  // {"Rot"} replaces the first and leaves the second. A translation equal to the source must not
  // rewrite it, or "Red\0\0" would shrink from 5 data bytes to 4.
  EXPECT_EQ(table.Rebuild(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildTest,
                         testing::Values(RebuildCase{"NoRecords", Resource({}), {}, Bytes{0, 0}},
                                         RebuildCase{"ControlsInAscendingOrder",
                                                     Resource({Record(1002, "b\0"sv), Record(1001, "a\0"sv)}),
                                                     {},
                                                     Resource({Record(1001, "a\0"sv), Record(1002, "b\0"sv)})},
                                         // Data and length as read, trailing zero bytes included; the high
                                         // word of the length is always written as 0.
                                         RebuildCase{"UntranslatedKeepsItsBytes",
                                                     Resource({Record(7, "ab\0\0"sv, /*high=*/3, /*message=*/0x0180)}),
                                                     {},
                                                     Resource({Record(7, "ab\0\0"sv, 0, 0x0180)})},
                                         RebuildCase{"TranslatedItemGetsItsOwnLength",
                                                     Resource({Record(7, "Red\0"sv)}),
                                                     {{7, {"Rot"}}},
                                                     Resource({Record(7, "Rot\0"sv)})},
                                         RebuildCase{"TranslationEqualToTheSourceKeepsTheSourceData",
                                                     Resource({Record(7, "Red\0\0"sv)}),
                                                     {{7, {"Red"}}},
                                                     Resource({Record(7, "Red\0\0"sv)})},
                                         RebuildCase{"EmptyTranslationKeepsTheSourceData",
                                                     Resource({Record(7, "Red\0"sv)}),
                                                     {{7, {""}}},
                                                     Resource({Record(7, "Red\0"sv)})},
                                         RebuildCase{"ShortTranslationListKeepsTheRestOfTheSource",
                                                     Resource({Record(7, "Red\0"sv), Record(7, "Blue\0"sv)}),
                                                     {{7, {"Rot"}}},
                                                     Resource({Record(7, "Rot\0"sv), Record(7, "Blue\0"sv)})},
                                         RebuildCase{"LongerTranslationListAddsNoRecord",
                                                     Resource({Record(7, "Red\0"sv)}),
                                                     {{7, {"Rot", "Extra"}}},
                                                     Resource({Record(7, "Rot\0"sv)})}),
                         [](const testing::TestParamInfo<RebuildCase>& info) { return info.param.name; });

// --- Damaged data -------------------------------------------------------

TEST(DialogInitParse, RecordsRunningPastTheDataAreRefusedAndTheEdgeIsAccepted) {
  // A length that ends exactly at the terminator is accepted; one byte more
  // runs into the terminator and leaves no room for it.
  Bytes exact = Resource({Record(5, "abc\0"sv)});
  EXPECT_EQ(Parse(exact).Items(5), Strings{"abc"});
  Bytes over = exact;
  // Offset 4 follows the control and message words. The resource has 14 bytes with the terminator
  // at offset 12; a length of 5 takes byte 12 as data and leaves a single byte where a word is
  // needed.
  over[4] = 5;  // length low word
  EXPECT_THROW(Parse(over), platform::CursorError);
  // Only the low word of the length counts.
  Bytes high = Resource({Record(5, "abc\0"sv, /*high=*/0xFFFF)});
  // Read as 32 bits the length would be 0xFFFF0004 and run far past the data; the low word alone
  // gives 4.
  EXPECT_EQ(Parse(high).Items(5), Strings{"abc"});
}

TEST(DialogInitParse, ANonZeroTerminatorIsRefused) {
  Bytes data = Resource({Record(5, "abc\0"sv)});
  // Changes the high byte of the closing word, which then reads 0x0100.
  data.back() = 1;
  EXPECT_THROW(Parse(data), platform::CursorError);
}

TEST(DialogInitCommand, OtherResourceKindsAreRefused) {
  model::CStringBlockResource strings;
  // The data is a valid empty resource, so the refusal can only come from the kind of the
  // resource.
  EXPECT_THROW(model::CDlgInitCommand().Execute(Resource({}), strings), frame::CParserException);
}

// --- Registry -----------------------------------------------------------

TEST(DialogInitRegistry, EntriesAreReplacedComparedByteWiseAndCleared) {
  CDlgInitRegistry& registry = CDlgInitRegistry::Instance();
  registry.Clear();
  CDlgInitTable first = Parse(Resource({Record(1, "one\0"sv)}));
  // The two tables get different languages so that the check after the lookup shows which one
  // answered.
  first.language = 0x0409;
  CDlgInitTable second = Parse(Resource({Record(1, "two\0"sv)}));
  second.language = 0x0407;
  registry.Register("IDD_MAIN", first);
  registry.Register("IDD_MAIN", second);
  EXPECT_EQ(registry.Size(), 1u);
  EXPECT_EQ(registry.Items("IDD_MAIN", 1), Strings{"two"});
  EXPECT_EQ(registry.Language(), 0x0407);
  EXPECT_TRUE(registry.Items("idd_main", 1).empty());
  EXPECT_EQ(registry.Language(), 0x0407) << "an unknown dialog leaves the language";

  registry.SetItems("IDD_MAIN", 1, {"zwei"});
  // SetItems changes registered dialogs only; for an unknown name it does nothing and creates no
  // entry.
  registry.SetItems("IDD_OTHER", 1, {"ignored"});
  EXPECT_EQ(registry.Items("IDD_MAIN", 1), Strings{"zwei"});
  EXPECT_EQ(registry.Find("IDD_OTHER"), nullptr);

  registry.Clear();
  EXPECT_EQ(registry.Find("IDD_MAIN"), nullptr);
  EXPECT_EQ(registry.Size(), 0u);
}

// Each dialog's items are converted with its own table's code page, whatever
// table was asked before: dialogs of one binary may stand in languages of
// different code pages.
TEST(DialogInitRegistry, ItemTextsUseTheCodePageOfTheTableAsked) {
  CDlgInitRegistry& registry = CDlgInitRegistry::Instance();
  registry.Clear();
  // Both tables hold the same byte E9, which is U+00E9 in code page 1252 and U+0439 in 1251, so a
  // conversion with the wrong table's code page shows at once.
  CDlgInitTable western = Parse(Resource({Record(1, "\xE9\0"sv)}));
  western.language = 0x0409;
  western.codePage = 1252;
  CDlgInitTable cyrillic = Parse(Resource({Record(1, "\xE9\0"sv)}));
  cyrillic.language = 0x0419;
  cyrillic.codePage = 1251;
  registry.Register("EN", western);
  registry.Register("RU", cyrillic);
  // The second round asks for RU right after EN, so each table is also read after the other one
  // has set the language.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(registry.ItemTexts("RU", 1), std::vector<std::u16string>{u"\u0439"});
    EXPECT_EQ(registry.Language(), 0x0419);
    EXPECT_EQ(registry.Items("RU", 1), Strings{"\xE9"});
    EXPECT_EQ(registry.ItemTexts("EN", 1), std::vector<std::u16string>{u"\u00e9"});
    EXPECT_EQ(registry.Language(), 0x0409);
  }
  EXPECT_TRUE(registry.ItemTexts("XX", 1).empty());
  EXPECT_EQ(registry.Language(), 0x0409) << "an unknown dialog leaves the language";
  registry.Clear();
  EXPECT_EQ(registry.Language(), 0);
}

// A dialog init resource makes no markup, even as the last resource.
class CountingSink final : public frame::ComObject<frame::IEvents> {
 public:
  // Counts text and tag events only; the other callbacks just report success.
  int events = 0;
  frame::HRESULT Property(frame::IProperty*) override { return frame::S_OK; }
  frame::HRESULT StartOfInput(frame::IDocumentInformation*) override { return frame::S_OK; }
  frame::HRESULT EndOfInput() override { return frame::S_OK; }
  frame::HRESULT BeginSegment(frame::ISegment*) override { return frame::S_OK; }
  frame::HRESULT EndSegment() override { return frame::S_OK; }
  frame::HRESULT Text(frame::IText*) override { return ++events, frame::S_OK; }
  frame::HRESULT Tag(frame::ITag*) override { return ++events, frame::S_OK; }
};

TEST(DialogInitResource, ParsedWithoutADialogItMakesNoMarkup) {
  CDlgInitRegistry::Instance().Clear();
  FixtureResource fx = LoadDialogInit("x64", "dlginit_records.exe", "300");
  model::CDlgInitCommand().Execute(fx.data, fx.resource);
  EXPECT_NE(CDlgInitRegistry::Instance().Find("300"), nullptr);

  frame::ComPtr<CountingSink> sink = frame::MakeObject<CountingSink>();
  static const frame::ComponentInfo kComponent{};
  // The document state is shared by the whole process, so it is reset before the visitor is used.
  markup::CDocumentState::Instance().Reset(0);
  markup::COutputVisitor visitor(sink.Get(), kComponent, frame::IID{});
  // Accept succeeds and still sends nothing to the sink, although the resource can supply group
  // tags, as the checks below show.
  EXPECT_EQ(fx.resource.Accept(visitor), 0);
  EXPECT_EQ(sink->events, 0);

  EXPECT_EQ(fx.resource.GroupStartTag()->tagText, u"<dlginits::>");
  EXPECT_EQ(fx.resource.GroupEndTag()->tagText, u"</dlginits::>");
  EXPECT_EQ(fx.resource.GroupEndTag()->name, u"dlginits::");
  // This is a plain TEST without the fixture's TearDown, so it has to empty the registry itself.
  CDlgInitRegistry::Instance().Clear();
}

}  // namespace
