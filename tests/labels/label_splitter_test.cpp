// The label splitter: the three grammars' token rules, the placeholder
// automaton, the menu shortcut split, the error behaviour, and the escapes
// that prepare labels for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labels/CLabelSplitter.h"
#include "labels/LabelEscapes.h"
#include "labels/grammars/CMenuGrammar.h"
#include "labels/grammars/CPlaceholderAutomaton.h"
#include "platform/CodePages.h"

namespace markup {

// Readable failure output: records print as (type, ‹text›).
void PrintTo(const TokenRecord& record, std::ostream* os) {
  *os << "(" << record.type << ", \u2039" << platform::CodePages::ToUtf8(record.text) << "\u203a)";
}

namespace {

TokenRecordList Split(std::int16_t grammar, const std::u16string& label) {
  CLabelSplitter splitter;
  EXPECT_EQ(splitter.SetGrammar(grammar), frame::S_OK);
  TokenRecordList records;
  splitter.SplitLabel(label, records);
  return records;
}

struct SplitCase {
  const char* name;
  std::int16_t grammar;
  std::u16string label;  // already prepared: escapes, doubled backslashes
  TokenRecordList expected;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheRecords) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(Split(c.grammar, c.label), c.expected);
}

// String grammar: text (1), escape (2), placeholder (8).
INSTANTIATE_TEST_SUITE_P(
    StringGrammar, SplitTest,
    ::testing::Values(
        SplitCase{"PercentEscapesAndSpace",
                  kGrammarString,
                  u"100%% done %d\\n ",
                  {{1, u"100"}, {1, u"%%"}, {1, u" done "}, {8, u"%d"}, {2, u"\\n"}, {1, u" "}}},
        SplitCase{"PercentAndDigitsOnly", kGrammarString, u"%5", {{8, u"%5"}}},
        SplitCase{"FlagAndWidthWithoutConversionIsText", kGrammarString, u"%-5 ", {{1, u"%"}, {1, u"-5 "}}},
        SplitCase{"I64Prefix", kGrammarString, u"%I64d", {{8, u"%I64d"}}},
        SplitCase{"SizePrefix", kGrammarString, u"%ld", {{8, u"%ld"}}},
        SplitCase{"UnknownConversionIsText", kGrammarString, u"%y", {{1, u"%"}, {1, u"y"}}},
        SplitCase{"FullPlaceholder", kGrammarString, u"%-#08.3lf.", {{8, u"%-#08.3lf"}, {1, u"."}}},
        SplitCase{"StarWidthAndPrecision", kGrammarString, u"%*.*s", {{8, u"%*.*s"}}},
        // The longest match: "%5" would end in an accepting state, "%5d" is longer.
        SplitCase{"LongestPlaceholderWins", kGrammarString, u"%5dx", {{8, u"%5d"}, {1, u"x"}}},
        // "%5." stops being a placeholder after the dot; the digits-only prefix is kept.
        SplitCase{"FallsBackToLastAcceptingState", kGrammarString, u"%5.y", {{8, u"%5"}, {1, u".y"}}},
        SplitCase{"BrokenI64IsText", kGrammarString, u"%I6x", {{1, u"%"}, {1, u"I6x"}}},
        SplitCase{"TabEscape", kGrammarString, u"a\\tb", {{1, u"a"}, {2, u"\\t"}, {1, u"b"}}},
        SplitCase{"DoubledBackslashIsText", kGrammarString, u"C:\\\\new", {{1, u"C:"}, {1, u"\\\\"}, {1, u"new"}}},
        // A literal backslash before a line feed, prepared: the doubled
        // backslash stays text and the escape keeps its own backslash.
        SplitCase{"BackslashBeforeLineFeed", kGrammarString, u"\\\\\\n", {{1, u"\\\\"}, {2, u"\\n"}}},
        SplitCase{"LoneBackslashIsText", kGrammarString, u"a\\x", {{1, u"a"}, {1, u"\\"}, {1, u"x"}}},
        SplitCase{"TrailingBackslash", kGrammarString, u"a\\", {{1, u"a"}, {1, u"\\"}}},
        SplitCase{"EmptyLabel", kGrammarString, u"", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Dialog grammar: text (1), placeholder or escape (2), "&" (3).
INSTANTIATE_TEST_SUITE_P(
    DialogGrammar, SplitTest,
    ::testing::Values(SplitCase{"Hotkey", kGrammarDialog, u"&File", {{3, u"&"}, {1, u"File"}}},
                      SplitCase{"DoubledAmpersandIsText",
                                kGrammarDialog,
                                u"Save && Exit",
                                {{1, u"Save "}, {1, u"&&"}, {1, u" Exit"}}},
                      SplitCase{"TripleAmpersand", kGrammarDialog, u"&&&x", {{1, u"&&"}, {3, u"&"}, {1, u"x"}}},
                      SplitCase{"PlaceholderAndEscape",
                                kGrammarDialog,
                                u"%d files\\r\\n",
                                {{2, u"%d"}, {1, u" files"}, {2, u"\\r"}, {2, u"\\n"}}},
                      SplitCase{"TabIsNoEscape", kGrammarDialog, u"a\\tb", {{1, u"a"}, {1, u"\\"}, {1, u"tb"}}},
                      SplitCase{"EmptyLabelIsNoRecord", kGrammarDialog, u"", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Menu grammar: text (1), "&" or escape (3), tab escape (5), then the
// shortcut's key names (1) and separators (3).
INSTANTIATE_TEST_SUITE_P(
    MenuGrammar, SplitTest,
    ::testing::Values(
        SplitCase{"ItemWithShortcut",
                  kGrammarMenu,
                  u"&Open\\tCtrl+O",
                  {{3, u"&"}, {1, u"Open"}, {5, u"\\t"}, {1, u"Ctrl"}, {3, u"+"}, {1, u"O"}}},
        SplitCase{"StartsWithTab", kGrammarMenu, u"\\tF5", {{5, u"\\t"}, {1, u"F5"}}},
        SplitCase{"SecondTabBelongsToShortcut", kGrammarMenu, u"\\tA\\tB", {{5, u"\\t"}, {1, u"A\\tB"}}},
        SplitCase{"TabAtTheEnd", kGrammarMenu, u"Go\\t", {{1, u"Go"}, {5, u"\\t"}}},
        SplitCase{"PlaceholderIsText", kGrammarMenu, u"Page %d", {{1, u"Page "}, {1, u"%d"}}},
        SplitCase{"SeparatorsInTheItemAreText",
                  kGrammarMenu,
                  u"A+++B,C",
                  {{1, u"A"}, {1, u"++"}, {1, u"+"}, {1, u"B"}, {1, u","}, {1, u"C"}}},
        SplitCase{"EscapesAndAmpersands",
                  kGrammarMenu,
                  u"a&&b&c\\n",
                  {{1, u"a"}, {1, u"&&"}, {1, u"b"}, {3, u"&"}, {1, u"c"}, {3, u"\\n"}}},
        SplitCase{"BackslashBeforeTab", kGrammarMenu, u"x\\\\\\tY", {{1, u"x"}, {1, u"\\\\"}, {5, u"\\t"}, {1, u"Y"}}},
        // A raw line feed matches no shortcut rule: the split ends there and
        // the records made before it remain.
        SplitCase{"LineFeedEndsTheShortcut", kGrammarMenu, u"A\\tB\nC", {{1, u"A"}, {5, u"\\t"}, {1, u"B"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShortcutCase {
  std::u16string shortcut;
  TokenRecordList expected;
};

TEST(MenuShortcutSplit, KeyNamesAndSeparators) {
  const std::vector<ShortcutCase> cases = {
      {u"Ctrl+S", {{1, u"Ctrl"}, {3, u"+"}, {1, u"S"}}},
      {u"Ctrl++", {{1, u"Ctrl"}, {3, u"+"}, {1, u"+"}}},
      {u"Ctrl+", {{1, u"Ctrl+"}}},
      {u"+A", {{1, u"+A"}}},
      {u"Ctrl+Shift+F10", {{1, u"Ctrl"}, {3, u"+"}, {1, u"Shift"}, {3, u"+"}, {1, u"F10"}}},
      {u"Ctrl+,", {{1, u"Ctrl"}, {3, u"+"}, {1, u","}}},
      {u"A,B", {{1, u"A"}, {3, u","}, {1, u"B"}}},
      {u"A++B", {{1, u"A"}, {3, u"+"}, {1, u"+B"}}},
      {u"+", {{1, u"+"}}},
      {u"", {}},
  };
  for (const ShortcutCase& c : cases) {
    TokenRecordList records;
    CMenuGrammar::SplitShortcut(c.shortcut, records);
    EXPECT_EQ(records, c.expected) << platform::CodePages::ToUtf8(c.shortcut);
  }
}

TEST(PlaceholderAutomaton, MatchesOnlyAtAPercentSign) {
  EXPECT_EQ(CPlaceholderAutomaton::Match(u"a%d", 0), 0u);
  EXPECT_EQ(CPlaceholderAutomaton::Match(u"a%d", 1), 2u);
  EXPECT_EQ(CPlaceholderAutomaton::Match(u"%", 0), 0u);
  EXPECT_EQ(CPlaceholderAutomaton::Match(u"%%", 0), 0u);
  EXPECT_EQ(CPlaceholderAutomaton::Match(u"%d", 5), 0u);
}

TEST(LabelSplitter, EveryLabelNeedsItsOwnSetGrammar) {
  CLabelSplitter splitter;
  ASSERT_EQ(splitter.SetGrammar(kGrammarDialog), frame::S_OK);
  TokenRecordList records;
  splitter.SplitLabel(u"&A", records);
  EXPECT_EQ(records.size(), 2u);
  splitter.SplitLabel(u"&B", records);
  EXPECT_EQ(records.size(), 2u);
}

TEST(LabelSplitter, AppendsToTheRecordList) {
  CLabelSplitter splitter;
  TokenRecordList records = {{1, u"kept"}};
  ASSERT_EQ(splitter.SetGrammar(kGrammarString), frame::S_OK);
  splitter.SplitLabel(u"x", records);
  EXPECT_EQ(records, (TokenRecordList{{1, u"kept"}, {1, u"x"}}));
}

TEST(LabelSplitter, RefusesUnknownGrammars) {
  CLabelSplitter splitter;
  for (std::int16_t kind : {0, 4, -1}) EXPECT_EQ(splitter.SetGrammar(kind), frame::E_FAIL) << kind;
  TokenRecordList records;
  splitter.SplitLabel(u"text", records);
  EXPECT_TRUE(records.empty());
}

TEST(LabelEscapes, EscapeControlChars) {
  EXPECT_EQ(EscapeControlChars(u"a\\b\r\n\b\f\tz", false), u"a\\\\b\\r\\n\\b\\f\tz");
  EXPECT_EQ(EscapeControlChars(u"a\tb", true), u"a\\tb");
  EXPECT_EQ(EscapeControlChars(u"", true), u"");
}

// The scan looks eight units at a time: a unit to escape is found at every
// place of a block and of the tail after the last whole block, next to
// units just outside the range it looks for, and after text already in the
// buffer it appends to.
TEST(LabelEscapes, EveryUnitToEscapeIsFoundWhereverItStands) {
  const auto reference = [](const std::u16string& text, bool escapeTab) {
    std::u16string out;
    for (char16_t c : text) {
      switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'\r': out += u"\\r"; break;
        case u'\n': out += u"\\n"; break;
        case u'\b': out += u"\\b"; break;
        case u'\f': out += u"\\f"; break;
        case u'\t': out += escapeTab ? u"\\t" : u"\t"; break;
        default: out += c;
      }
    }
    return out;
  };
  const std::u16string special = u"\\\r\n\b\f\t\x01\x1F";
  const std::u16string neighbours = u" \x7F\x8000\xFFFF\x5B\x5D\x201F";
  for (std::size_t length = 1; length <= 33; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char16_t c : special) {
        std::u16string text(length, u'a');
        for (std::size_t i = 0; i < length; ++i) text[i] = neighbours[i % neighbours.size()];
        text[at] = c;
        for (bool escapeTab : {false, true}) {
          std::u16string out = u"kept";
          AppendEscapedControlChars(out, text, escapeTab);
          EXPECT_EQ(out, u"kept" + reference(text, escapeTab)) << "length " << length << ", at " << at;
          EXPECT_EQ(EscapeControlChars(text, escapeTab), reference(text, escapeTab));
        }
      }
    }
  }
}

TEST(LabelEscapes, UnescapeControlCharsTurnsTheFourEscapesBack) {
  EXPECT_EQ(UnescapeControlChars(u"\\r\\n\\b\\f"), u"\r\n\b\f");
  // Only those four: "\t", "\\" and other backslashes stay.
  EXPECT_EQ(UnescapeControlChars(u"\\t\\\\\\x\\"), u"\\t\\\\\\x\\");
  EXPECT_EQ(UnescapeControlChars(u"a\\\\n"), u"a\\\n");
}

TEST(LabelEscapes, AppendUnescapedLabelUndoesTheMenuPreparation) {
  for (const std::u16string text : {u"", u"B\tC", u"\\t", u"a\\\\b\r\n\b\f\tz", u"Ctrl+\\", u"\\\t\\n"}) {
    std::u16string out = u"kept";
    AppendUnescapedLabel(out, EscapeControlChars(text, true));
    EXPECT_EQ(out, u"kept" + text);
  }
  // A backslash that starts no escape, and one at the end, stay.
  std::u16string out;
  AppendUnescapedLabel(out, u"\\x\\");
  EXPECT_EQ(out, u"\\x\\");
}

}  // namespace
}  // namespace markup
