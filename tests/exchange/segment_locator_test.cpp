// The segment identifiers of real documents: made from where a label
// stands, unique in the document, and the same for the same binary built
// for either architecture.

#include <gtest/gtest.h>

#include <set>

#include "exchange/SegmentLocator.h"
#include "tests/exchange/ExchangeFixtures.h"

namespace {

using exchange::LocateSegments;
using exchange::SegmentPlace;

// The identifier of each segment, keyed by its source text.
std::map<std::u16string, std::string> IdsByText(const host::CBilingualDocument& document) {
  // Keyed by text alone, so the identifier of a repeated text can only be looked up for one of its
  // segments.
  std::map<std::u16string, std::string> ids;
  for (const SegmentPlace& place : LocateSegments(document)) {
    std::u16string text;
    // An event index, not a segment number: `place.event` points into the whole event list, tags
    // included. `std::get` throws if that event is not a segment.
    for (const auto& piece : std::get<host::DocumentSegment>(document.events[place.event]).source)
      text += std::holds_alternative<host::DocumentText>(piece) ? std::get<host::DocumentText>(piece).text
                                                               : std::get<host::DocumentTag>(piece).text;
    // `emplace` does not overwrite, so of several segments with the same text the first one
    // located keeps its entry. A case for a repeated text has to expect that first identifier.
    ids.emplace(text, place.id);
  }
  return ids;
}

// Tag texts are joined in without brackets here, so a label such as "Line one\nLine two" is found
// by its full text whether the escape was read as text or as an inline tag.
TEST(SegmentLocatorTest, IdentifiersNameThePlaceOfEachKindOfLabel) {
  struct Case {
    const char* fixture;
    std::u16string text;
    std::string id;
  } cases[] = {
      {"dialogs_controls.exe", u"Controls", "dialog:CONTROLS:caption"},
      {"dialogs_controls.exe", u"Push", "dialog:CONTROLS:control:100:text"},
      {"dialogs_controls.exe", u"Frame", "dialog:CONTROLS:control:111:caption"},
      {"dialogs_controls.exe", u"None", "dialog:CONTROLS:control:nth-1:text"},
      {"dialogs_dlginit.exe", u"blue", "dialog:COLOURS:control:1001:item-3"},
      {"dialogs_dlginit.exe", u"one", "dialog:COLOURS:control:1002:item-1"},
      {"menus.exe", u"&File", "menu:100:item:at-1:text"},
      {"menus.exe", u"&Help", "menu:100:item:at-2:text"},
      {"menus.exe", u"E&xit", "menu:100:item:3:text"},
      {"menus.exe", u"Ctrl+O", "menu:100:item:1:shortcut"},
      {"menus.exe", u"&Edit", "menu:CONTEXTMENU:item:200:text"},
      {"strings_block_cases.exe", u"Line one\\nLine two", "string:5:text"},
      {"version_dlginit.exe", u"Beispiel", "versioninfo:productname"},
  };
  // One map for each fixture, filled on first use, so that a fixture named by several cases is
  // extracted once.
  std::map<std::string, std::map<std::u16string, std::string>> documents;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture + std::string(" ") + c.id);
    if (!documents.contains(c.fixture)) documents[c.fixture] = IdsByText(exchangetest::FixtureDocument(c.fixture));
    // A text that was not found makes `operator[]` insert an empty string, so the failure shows as
    // an empty identifier against the expected one.
    EXPECT_EQ(documents[c.fixture][c.text], c.id);
  }
}

TEST(SegmentLocatorTest, IdentifiersAreUniqueNameTokensAndTheSameOnEitherArchitecture) {
  for (const char* fixture : {"menus_edge_cases.exe", "dialogs_forms.exe", "dialogs_groupbox.exe",
                              "strings_block_cases.exe", "verifier_cases.exe"}) {
    SCOPED_TRACE(fixture);
    // Index 0 collects x86 and index 1 x64, in the order of the loop below.
    std::vector<std::string> ids[2];
    int arch = 0;
    for (const char* name : {"x86", "x64"}) {
      for (const SegmentPlace& place : LocateSegments(exchangetest::FixtureDocument(fixture, name)))
        ids[arch].push_back(place.id);
      ++arch;
    }
    // The vectors are compared in order, so both builds must give the same identifiers in the same
    // sequence and number. The checks below therefore look at the x64 list only.
    EXPECT_EQ(ids[0], ids[1]);
    // A set drops duplicates: if two segments shared an identifier, it would be smaller than the
    // list.
    EXPECT_EQ(std::set<std::string>(ids[1].begin(), ids[1].end()).size(), ids[1].size());
    for (const std::string& id : ids[1])
      EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:._-"),
                std::string::npos)
          << id;
  }
}

}  // namespace
