// The tag tests, the id and name accessors and the structure rules, checked
// on the tag texts the markup really carries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "labels/CLabelPiece.h"
#include "labels/CMarkupStructureRules.h"
#include "labels/TagTests.h"

namespace {

using markup::CTagLabelPiece;

// Runs the tag functions and the rules tables against hand-built pieces. Small helpers turn a tag
// text and a kind into a piece with the matching flags, and most tests then loop over a local
// table of inputs and expected answers, each row under its own trace so that a failure names its
// input. The later tests move from single tags to keys and to pairs of keys, and the last one
// chains both: it builds a whole document, takes the key of each tag and asks the rules about
// every neighbouring pair. The tests share only constants, so they may run in any order.
enum class Kind { kStart, kEnd, kStandalone, kInline, kBothFlags };

// Maps the kind to the three flags in the order start, end, inline. kStart gives true, false,
// false; kBothFlags gives true, true, false; kStandalone matches none of the comparisons, so all
// three stay false.
CTagLabelPiece Piece(std::u16string text, std::u16string name, Kind kind) {
  return CTagLabelPiece(std::move(text), std::move(name), kind == Kind::kStart || kind == Kind::kBothFlags,
                        kind == Kind::kEnd || kind == Kind::kBothFlags, kind == Kind::kInline);
}
// Callers in these tests leave the name empty, so the expected answers have to come from the tag
// text and the flags alone.
CTagLabelPiece Start(std::u16string text, std::u16string name = u"") {
  return Piece(text, name, Kind::kStart);
}
CTagLabelPiece End(std::u16string text, std::u16string name = u"") {
  return Piece(text, name, Kind::kEnd);
}
// Uses the text as the name too and sets no flag, which makes the piece neither start, end nor
// inline.
CTagLabelPiece Alone(std::u16string text) {
  return Piece(text, text, Kind::kStandalone);
}

// These texts carry an id because the id changes some answers: kMenu opens a resource, while a
// bare "<menu>" does not.
const std::u16string kDialog = u"<dialog id=\"IDD_ABOUT\">";
const std::u16string kMenu = u"<menu id=\"IDR_MAIN\">";
const std::u16string kMenuItem = u"<item id=\"40001\">";
const std::u16string kString = u"<string id=\"12\">";
// The id stands last on purpose: reading it has to pass four other quoted values and still give
// "1", not "70".
const std::u16string kButton = u"<button x=\"70\" y=\"30\" width=\"50\" height=\"14\" id=\"1\">";
const std::u16string kRadio = u"<radiobutton x=\"7\" y=\"20\" width=\"50\" height=\"10\" id=\"1001\">";
const std::u16string kCombo = u"<combobox x=\"7\" y=\"40\" width=\"50\" height=\"40\" id=\"1002\">";

using TagTest = bool (*)(const CTagLabelPiece&);

// A function pointer has no printable name, so the name is repeated as text for the failure
// message. Nothing ties the two together; keep them in step when adding a row.
struct TagTestCase {
  const char* test;
  TagTest function;
  CTagLabelPiece tag;
  bool expected;
};

TEST(TagTests, AnswerByFlagAndSubstring) {
  // Rows come in near pairs, so that widening or narrowing one substring breaks a neighbour.
  // "<dialogs>" contains "dialog" and passes IsDialogStartTag, but kDialog has no "dialogs" in it
  // and fails IsDialogsStartTag. Note that IsTextEndTag is true for kMenuItem, which is a start
  // tag, so that function must not be reduced to a check of the end flag.
  const TagTestCase cases[] = {
      // Substring breadth: the shorter name matches the longer tag, not back.
      {"IsDialogStartTag", markup::IsDialogStartTag, Start(u"<dialogs>"), true},
      {"IsDialogStartTag", markup::IsDialogStartTag, Start(kDialog), true},
      {"IsDialogsStartTag", markup::IsDialogsStartTag, Start(kDialog), false},
      {"IsDialogEndTag", markup::IsDialogEndTag, End(u"</dialogs>"), true},
      {"IsDialogEndTag", markup::IsDialogEndTag, Start(kDialog), false},
      {"IsDialogsEndTag", markup::IsDialogsEndTag, End(u"</dialogs>"), true},
      {"IsMenuStartTag", markup::IsMenuStartTag, Start(u"<menus>"), true},
      {"IsMenusStartTag", markup::IsMenusStartTag, Start(kMenu), false},
      {"IsMenuEndTag", markup::IsMenuEndTag, End(u"</menu>"), true},
      {"IsMenusEndTag", markup::IsMenusEndTag, End(u"</menus>"), true},
      {"IsStringStartTag", markup::IsStringStartTag, Start(u"<stringtable>"), true},
      {"IsVersionInfoStartTag", markup::IsVersionInfoStartTag, Start(u"<versioninfo>"), true},
      {"IsVersionInfoStartTag", markup::IsVersionInfoStartTag, End(u"</versioninfo>"), false},
      // Groups.
      {"IsGroupStartTag", markup::IsGroupStartTag, Start(u"<menus>"), true},
      {"IsGroupStartTag", markup::IsGroupStartTag, Start(u"<stringtable>"), true},
      {"IsGroupStartTag", markup::IsGroupStartTag, Start(kMenu), false},
      {"IsGroupStartTag", markup::IsGroupStartTag, Start(u"<resources>"), false},
      {"IsGroupEndTag", markup::IsGroupEndTag, End(u"</versioninfo>"), true},
      {"IsGroupEndTag", markup::IsGroupEndTag, End(u"</dialog>"), false},
      {"IsResourcesStartTag", markup::IsResourcesStartTag, Start(u"<resources>"), true},
      {"IsResourcesEndTag", markup::IsResourcesEndTag, End(u"</resources>"), true},
      {"IsResourcesEndTag", markup::IsResourcesEndTag, Start(u"<resources>"), false},
      // The tag that opens one resource; a pop-up menu has no id.
      {"IsResourceStartTag", markup::IsResourceStartTag, Start(kDialog), true},
      {"IsResourceStartTag", markup::IsResourceStartTag, Start(kMenu), true},
      {"IsResourceStartTag", markup::IsResourceStartTag, Start(kString), true},
      {"IsResourceStartTag", markup::IsResourceStartTag, Start(u"<versioninfo>"), true},
      {"IsResourceStartTag", markup::IsResourceStartTag, Start(u"<menu>"), false},
      {"IsResourceStartTag", markup::IsResourceStartTag, Start(u"<dialogs>"), false},
      {"IsResourceStartTag", markup::IsResourceStartTag, Start(u"<stringtable>"), false},
      {"IsShortcutStartTag", markup::IsShortcutStartTag, Start(u"<shortcut>"), true},
      {"IsShortcutStartTag", markup::IsShortcutStartTag, End(u"</shortcut>"), false},
      {"IsShortcutEndTag", markup::IsShortcutEndTag, End(u"</shortcut>"), true},
      // Version fields: legal trademarks are left out.
      {"IsVersionFieldStartTag", markup::IsVersionFieldStartTag, Start(u"<legaltrademarks>"), false},
      {"IsVersionFieldStartTag", markup::IsVersionFieldStartTag, Start(u"<comments>"), true},
      {"IsVersionFieldStartTag", markup::IsVersionFieldStartTag, Start(u"<versioninfo>"), true},
      {"IsVersionFieldStartTag", markup::IsVersionFieldStartTag, End(u"</productname>"), false},
      // Label text starts.
      {"IsTextStartTag", markup::IsTextStartTag, Start(u"<items>"), false},
      {"IsTextStartTag", markup::IsTextStartTag, Start(u"<item>"), true},
      {"IsTextStartTag", markup::IsTextStartTag, Start(kMenuItem), true},
      {"IsTextStartTag", markup::IsTextStartTag, Start(kRadio), true},
      {"IsTextStartTag", markup::IsTextStartTag, Start(kString), true},
      {"IsTextStartTag", markup::IsTextStartTag, Start(u"<stringtable>"), false},
      {"IsTextStartTag", markup::IsTextStartTag, Start(u"<caption>"), true},
      {"IsTextStartTag", markup::IsTextStartTag, Start(u"<legaltrademarks>"), true},
      {"IsTextStartTag", markup::IsTextStartTag, Start(kDialog), false},
      {"IsTextStartTag", markup::IsTextStartTag, Start(kCombo), false},
      {"IsTextStartTag", markup::IsTextStartTag, End(u"</label>"), false},
      // Label text ends: the items end tag qualifies, the items start tag not.
      {"IsTextEndTag", markup::IsTextEndTag, Start(kMenuItem), true},
      {"IsTextEndTag", markup::IsTextEndTag, End(u"</items>"), true},
      {"IsTextEndTag", markup::IsTextEndTag, Start(u"<items>"), false},
      {"IsTextEndTag", markup::IsTextEndTag, End(u"</string>"), true},
      {"IsTextEndTag", markup::IsTextEndTag, End(u"</caption>"), true},
      {"IsTextEndTag", markup::IsTextEndTag, Start(u"<label>"), false},
      {"IsTextEndTag", markup::IsTextEndTag, End(u"</menu>"), false},
      {"IsTextEndTag", markup::IsTextEndTag, Alone(u"<separator/>"), false},
      // Controls and items.
      {"IsControlStartTag", markup::IsControlStartTag, Start(kRadio), true},
      {"IsControlStartTag", markup::IsControlStartTag, Start(u"<caption>"), true},
      {"IsControlStartTag", markup::IsControlStartTag, Start(u"<items>"), false},
      {"IsControlStartTag", markup::IsControlStartTag, Start(kCombo), false},
      {"IsControlStartTag", markup::IsControlStartTag, End(u"</button>"), false},
      {"IsControlEndTag", markup::IsControlEndTag, End(u"</button>"), true},
      {"IsControlEndTag", markup::IsControlEndTag, End(u"</items>"), false},
      {"IsItemStartTag", markup::IsItemStartTag, Start(kMenuItem), true},
      {"IsItemStartTag", markup::IsItemStartTag, Start(u"<items>"), false},
      {"IsItemEndTag", markup::IsItemEndTag, End(u"</item>"), true},
      {"IsItemEndTag", markup::IsItemEndTag, End(u"</items>"), false},
  };
  for (const TagTestCase& c : cases) {
    // The trace lasts until the end of this loop pass, so a failure shows only the current row.
    // Building the string from the range cuts each 16-bit unit to a char, which keeps ASCII tag
    // texts readable.
    SCOPED_TRACE(std::string(c.test) + " on " + std::string(c.tag.tagText.begin(), c.tag.tagText.end()));
    // EXPECT rather than ASSERT lets the remaining rows run after a failure.
    EXPECT_EQ(c.function(c.tag), c.expected);
  }
}

TEST(TagTests, BaseTestsNeedOneFlagAndASearchText) {
  const CTagLabelPiece start = Start(u"<menus>");
  EXPECT_TRUE(markup::IsStartTagContaining(start, u"menu"));
  // The start flag fits here, so only the null search text can make the answer false; it has to be
  // caught before the text is searched.
  EXPECT_FALSE(markup::IsStartTagContaining(start, nullptr));
  EXPECT_FALSE(markup::IsEndTagContaining(End(u"</menus>"), nullptr));
  // "<menus>" does contain "menu", so the missing end flag alone decides.
  EXPECT_FALSE(markup::IsEndTagContaining(start, u"menu"));
  // A piece with both flags is neither a start nor an end tag.
  const CTagLabelPiece both = Piece(u"<menus>", u"menus", Kind::kBothFlags);
  // The word is present in this piece and in the unflagged one below, so these checks isolate the
  // flags: exactly one of start and end must be set.
  EXPECT_FALSE(markup::IsStartTagContaining(both, u"menus"));
  EXPECT_FALSE(markup::IsEndTagContaining(both, u"menus"));
  EXPECT_FALSE(markup::IsStartTagContaining(Alone(u"<menus>"), u"menus"));
}

// The substring search looks at eight units at a time: words at every
// place of long and short texts, across the eight-unit steps, at the very
// end, repeated first characters, and words longer than what is left.
TEST(TagTests, ASearchTextIsFoundWhereverItStands) {
  struct Case {
    std::u16string text;
    const char16_t* word;
    bool found;
  };
  // "<a>>" is longer than the whole text, so the search must not read on past the end. In the rows
  // full of "i" only the last "i" is followed by "tem", so a failed candidate must not end the
  // search. The last row agrees with the text up to the digit, so comparing just the first units
  // of a word is not enough.
  const Case cases[] = {
      {u"<a>", u"a", true},
      {u"<a>", u"<a>", true},
      {u"<a>", u"<a>>", false},
      {u"<1234567item>", u"item", true},          // begins in the first eight, ends after
      {u"<12345678item>", u"item", true},         // begins the second eight
      {u"<123456789012345item>", u"item", true},  // the very end of the last full eight
      {u"<1234567890123456 ite>", u"item", false},
      {u"<iiiiiiiiiiiiiitem>", u"item", true},  // the first character everywhere
      {u"<iiiiiiiiiiiiiitex>", u"item", false},
      {u"<dialog id=\"1\" x=\"0\" y=\"0\">", u"y=\"0\">", true},
      {u"<dialog id=\"1\" x=\"0\" y=\"0\">", u"y=\"1\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // The piece always has the start flag, so the answer depends on the search only.
    EXPECT_EQ(markup::IsStartTagContaining(Start(c.text), c.word), c.found);
  }
}

TEST(TagTests, GroupOfTagFollowsTheClassificationOrder) {
  struct Case {
    std::u16string text;
    markup::GroupCode group;
  };
  // "<items>" also contains "item", yet it belongs to the dialogs group, so "items" has to be
  // tested before "item". Swapping the two would move it to the menus group. kString has no group
  // because "<string id" does not contain "stringtable".
  const Case cases[] = {
      {u"<items>", markup::kDialogsGroup},
      {kMenuItem, markup::kMenusGroup},
      {u"<item>", markup::kMenusGroup},  // a combo-box item too
      {u"<menus>", markup::kMenusGroup},
      {kMenu, markup::kMenusGroup},
      {u"<dialogs>", markup::kDialogsGroup},
      {kDialog, markup::kDialogsGroup},
      {u"<stringtable>", markup::kStringTableGroup},
      {u"<versioninfo>", markup::kVersionInfoGroup},
      {u"<caption>", markup::kNoGroup},
      {kString, markup::kNoGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // The same text is tried with either flag, even though it has no slash when used as an end
    // tag. The group comes from the flag and the substring, not from the form of the tag.
    EXPECT_EQ(markup::GetGroupOfStartTag(Start(c.text)), c.group);
    EXPECT_EQ(markup::GetGroupOfEndTag(End(c.text)), c.group);
    // Each operation answers only for its own kind of tag.
    EXPECT_EQ(markup::GetGroupOfStartTag(End(c.text)), markup::kNoGroup);
    EXPECT_EQ(markup::GetGroupOfEndTag(Start(c.text)), markup::kNoGroup);
  }
}

TEST(TagTests, StructuralPieces) {
  struct Case {
    CTagLabelPiece tag;
    bool expected;
  };
  // A percent sign with a number is not structural when its digits, read from the end, give
  // something other than zero: "%12" reads as 21, while "%0" and a bare "%" give zero and are
  // structural. The long run of nines does not fit in 64 bits and must still count as nonzero.
  // With a start or end flag even "&" and "%1" are structural, so the flags outrank the text. The
  // inline rows copy the piece out of the returned pointer, so the table does not depend on that
  // pointer's lifetime.
  const Case cases[] = {
      {Alone(u"%2"), false},
      {Alone(u"%12"), false},
      {Alone(u"%10"), false},  // read reversed: 01
      {Alone(u"%99999999999999999999999"), false},
      {Alone(u"%s"), true},
      {Alone(u"%0"), true},
      {Alone(u"%"), true},
      {Alone(u"%1s"), true},  // read reversed: s1, which is 0
      {Alone(u"&"), false},
      {Alone(u"+"), false},
      {Alone(u","), false},
      {Alone(u"\\n"), false},
      {Alone(u"\\f"), false},
      {Alone(u"\\t"), true},
      {Alone(u"&&"), false},
      {Alone(u"%%"), true},
      {Alone(u"<separator/>"), true},
      {*markup::MakeInlineTag(u"%1"), false},
      {*markup::MakeInlineTag(u"&"), false},
      {Start(u"&"), true},
      {End(u"%1"), true},
      {Start(kDialog), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag.tagText.begin(), c.tag.tagText.end()));
    EXPECT_EQ(markup::IsStructuralPiece(c.tag), c.expected);
  }
}

TEST(TagTests, IdAttributeAndTagName) {
  // The expected values are byte strings although the tag text has 16-bit units, hence the row
  // where U+0141 comes out as 0x41.
  struct Case {
    std::u16string text;
    std::string id;
    std::string name;
  };
  // A missing id, an empty one and one without a closing quote all give "", so a caller cannot
  // tell them apart. The name runs from the first "<" to a space or ">", keeping any slash:
  // "</item>" gives "/item" and "<separator/>" gives "separator/". Without a "<", or without an
  // end to the name, it is empty.
  const Case cases[] = {
      {kString, "12", "string"},
      {kDialog, "IDD_ABOUT", "dialog"},
      {kButton, "1", "button"},  // "width=" is no "id="
      {u"<versioninfo>", "", "versioninfo"},
      {u"<item>", "", "item"},
      {u"</item>", "", "/item"},
      {u"<separator/>", "", "separator/"},
      {u"<dialog id=\"\">", "", "dialog"},
      {u"<dialog id=\"IDD_ABOUT>", "", "dialog"},  // no closing quote
      {u"<x id=5 y=\"7\">", "7", "x"},             // the quotes after "id=", wherever they are
      {u"<x id=\"\u0141\">", "\x41", "x"},         // low 8 bits
      {u"no tag", "", ""},
      {u"<unterminated", "", ""},
      {u"text <caption>", "", "caption"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const CTagLabelPiece tag = Start(c.text);
    EXPECT_EQ(markup::GetIdAttribute(tag), c.id);
    EXPECT_EQ(markup::GetTagName(tag), c.name);
  }
}

TEST(TagTests, KeysAndGroupNames) {
  // These keys are the form in which the structure rules are asked about tags. An end tag gets a
  // leading slash, even though it was made with the plain name, and a standalone tag has the same
  // key form as a start tag.
  EXPECT_EQ(markup::GetTagKey(*markup::MakeStartTag("<menu id=\"IDR_MAIN\">", "menu")), "menu");
  EXPECT_EQ(markup::GetTagKey(*markup::MakeEndTag("</menu>", "menu")), "/menu");
  EXPECT_EQ(markup::GetTagKey(*markup::MakeStandaloneTag("<separator/>", "separator")), "separator");
  EXPECT_EQ(markup::GroupTagName(markup::kStringTableGroup), "stringtable");
  // 0 and 5 lie just outside the valid codes 1 to 4 and must give an empty name rather than index
  // past a table.
  EXPECT_EQ(markup::GroupTagName(0), "");
  EXPECT_EQ(markup::GroupTagName(5), "");
}

TEST(MarkupStructureRules, TablesAreComplete) {
  const markup::CMarkupStructureRules rules;
  // The sizes are pinned, so adding or removing an entry in the rules needs a matching change
  // here.
  EXPECT_EQ(rules.Vocabulary().size(), 4u);
  EXPECT_EQ(rules.Successors().size(), 46u);
  // The comparison of vectors is sensitive to order, so reordering this list fails the test even
  // if CanFollow answers the same. A missing key makes at() throw, which fails the test too.
  EXPECT_EQ(rules.Successors().at("/comments"),
            (std::vector<std::string>{"/resources", "legalcopyright", "productversion", "productname",
                                      "legaltrademarks", "/versioninfo"}));
  EXPECT_EQ(rules.Vocabulary().at("dialogs").size(), 11u);
  EXPECT_EQ(rules.Vocabulary().at("versioninfo").size(), 12u);
}

TEST(MarkupStructureRules, IsTagOfGroup) {
  struct Case {
    const char* name;
    int group;
    bool expected;
  };
  // "item" is expected in both group 1 and group 2, so a name alone does not determine a group.
  // Names match by exact case, and the groups -1, 0 and 5 must answer false instead of being used
  // as an index.
  const Case cases[] = {
      {"edit", 2, false},     {"listbox", 2, false},        {"item", 1, true},
      {"item", 2, true},      {"menus", 0, false},          {"menus", 5, false},
      {"menus", -1, false},   {"Menu", 1, false},           {"/menu", 1, true},
      {"separator", 1, true}, {"legaltrademarks", 4, true}, {"companyname", 4, false},
      {"string", 3, true},    {"string", 1, false},         {"/items", 2, false},
  };
  const markup::CMarkupStructureRules rules;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in group " + std::to_string(c.group));
    EXPECT_EQ(rules.IsTagOfGroup(c.name, c.group), c.expected);
  }
}

TEST(MarkupStructureRules, CanFollow) {
  struct Case {
    const char* current;
    const char* previous;
    bool expected;
  };
  // The relation has a direction: "dialogs" may come after "/menus", but "menus" may not come
  // after "/dialogs". Case matters on both sides, as the two rows with a capital letter show.
  const Case cases[] = {
      {"versioninfo", "/stringtable", true}, {"menus", "/stringtable", false},
      {"menus", "/dialogs", false},  // groups keep their order
      {"dialogs", "/menus", true},           {"/resources", "/resources", false},
      {"resources", "/resources", false},    {"item", "/separator", false},
      {"/menu", "separator", true},          {"/combobox", "/item", true},
      {"companyname", "versioninfo", false}, {"menus", "Resources", false},
      {"Menus", "resources", false},
  };
  const markup::CMarkupStructureRules rules;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " after " + c.previous);
    // The current key comes first and the previous one second. Both are strings, so swapped
    // arguments would still compile.
    EXPECT_EQ(rules.CanFollow(c.current, c.previous), c.expected);
  }
}

// A document with every group, walked the way the tag checks walk it: the
// key of each tag against the key of the tag before it.
TEST(MarkupStructureRules, WellFormedDocumentPasses) {
  std::vector<std::shared_ptr<CTagLabelPiece>> tags;
  // The text and the name are passed separately because the text may carry attributes that do not
  // belong in the key.
  auto open = [&](const char* text, const char* name) { tags.push_back(markup::MakeStartTag(text, name)); };
  auto close = [&](const char* name) { tags.push_back(markup::MakeEndTag(std::string("</") + name + ">", name)); };
  open("<resources>", "resources");
  open("<menus>", "menus");
  open("<menu id=\"IDR_MAIN\">", "menu");
  // A pop-up menu inside the first one. It makes the walk ask for "menu" after "menu" and, further
  // down, "/menu" after "/menu".
  open("<menu>", "menu");
  open("<item id=\"40001\">", "item");
  open("<shortcut>", "shortcut");
  close("shortcut");
  close("item");
  // Puts a standalone tag between an end tag and the end of its parent, so its key is checked both
  // as a successor and as a predecessor.
  tags.push_back(markup::MakeStandaloneTag("<separator/>", "separator"));
  close("menu");
  close("menu");
  close("menus");
  open("<dialogs>", "dialogs");
  open("<dialog id=\"IDD_ABOUT\">", "dialog");
  open("<caption>", "caption");
  close("caption");
  open("<items>", "items");
  open("<button x=\"70\" y=\"30\" width=\"50\" height=\"14\" id=\"1\">", "button");
  close("button");
  open("<combobox x=\"7\" y=\"40\" width=\"50\" height=\"40\" id=\"1002\">", "combobox");
  // This item has the same key as the menu item above. CanFollow sees only two keys and not the
  // enclosing tag, so the successors of "/item" have to allow both "separator", as in the menu,
  // and "/combobox", as here.
  open("<item>", "item");
  close("item");
  close("combobox");
  close("items");
  close("dialog");
  close("dialogs");
  open("<stringtable>", "stringtable");
  open("<string id=\"12\">", "string");
  close("string");
  close("stringtable");
  open("<versioninfo>", "versioninfo");
  // One field is enough: the group may close straight after "/comments", which agrees with the
  // successor list pinned in TablesAreComplete.
  open("<comments>", "comments");
  close("comments");
  close("versioninfo");
  close("resources");

  const markup::CMarkupStructureRules rules;
  // Starts at 1 because the first tag has no predecessor; the 35 tags give 34 pairs.
  for (std::size_t i = 1; i < tags.size(); ++i) {
    const std::string previous = markup::GetTagKey(*tags[i - 1]);
    const std::string current = markup::GetTagKey(*tags[i]);
    // Only neighbours are compared, so passing does not prove correct nesting. One more "/menu"
    // after the two above would pass as well, since that pair is already allowed.
    EXPECT_TRUE(rules.CanFollow(current, previous)) << current << " after " << previous;
  }
}

}  // namespace
