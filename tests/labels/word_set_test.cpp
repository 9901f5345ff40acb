// The one-pass search for several words, checked against a search for each
// word on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "labels/WordSet.h"

namespace {

using markup::WordSet;

template <std::size_t N>
WordSet::Mask EachOnItsOwn(std::u16string_view text, const std::u16string_view (&words)[N]) {
  WordSet::Mask found = 0;
  for (std::size_t i = 0; i < N; ++i)
    if (text.find(words[i]) != std::u16string_view::npos) found |= WordSet::Mask{1} << i;
  return found;
}

std::string Printable(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out;
}

// The sets the dialog layout and the label text tests ask of every tag.
constexpr std::u16string_view kDialogLayout[] = {
    u"dialog",      u"combobox", u"listbox",      u"groupbox",  u"items",  u"button",    u"label",
    u"radiobutton", u"checkbox", u"caption",      u"item",      u"/items", u"/combobox", u"/listbox",
    u"/label",      u"/button",  u"/radiobutton", u"/checkbox", u"/edit",  u"/caption",  u"/item"};
constexpr std::u16string_view kTextTags[] = {
    u"legalcopyright", u"productversion", u"productname", u"comments", u"legaltrademarks", u"item",   u"button",
    u"label",          u"radiobutton",    u"checkbox",    u"caption",  u"items",           u"string", u"string id"};
// A word of one unit and second units beyond ASCII: scanned one unit at a time.
constexpr std::u16string_view kFewFirsts[] = {u"item", u"items", u"/item", u"i", u"dialog", u"d\u00e9"};
// More than eight first units: scanned one unit at a time too.
constexpr std::u16string_view kManyFirsts[] = {u"a", u"bb", u"cde", u"d", u"ef", u"f/", u"gh", u"hi", u"ij", u"jk"};
// Sixteen units at a time, with second units beyond ASCII, a word that
// starts with the unit 0 (which units of 0x8000 and above look like once
// cut to a byte) and one of the full eight first units.
constexpr std::u16string_view kOddUnits[] = {u"d\u00e9",       u"d\u8064", u"itemz", std::u16string_view(u"\0i", 2),
                                             u"/\u0169x",      u"ab",      u"c d",   u"e\u00e9\u00e8",
                                             u"fffffffffffff", u"dialogue"};

// The units of the words, units beyond ASCII whose low byte is one of the
// words' first units, and a few others; the same generator every run.
template <std::size_t N>
std::u16string AlphabetOf(const std::u16string_view (&words)[N]) {
  std::u16string alphabet = u"\u0169\u8064\uFF2F\u0100\u00e9\uFFFFx<\"= ";
  alphabet += char16_t{0};
  for (std::u16string_view word : words) alphabet += word;
  return alphabet;
}

std::u16string Generated(std::uint32_t& seed, std::u16string_view alphabet, std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    text += alphabet[(seed >> 16) % alphabet.size()];
  }
  return text;
}

template <std::size_t N>
void ExpectSameAsEachOnItsOwn(const std::u16string_view (&words)[N]) {
  const WordSet set(words);
  const auto check = [&](std::u16string_view text) {
    const WordSet::Mask expected = EachOnItsOwn(text, words);
    ASSERT_EQ(set.Found(text), expected) << Printable(text);
    ASSERT_EQ(set.AnyIn(text), expected != 0) << Printable(text);
  };
  constexpr std::size_t kLongest = 70;  // beyond one 64-place step
  const std::u16string alphabet = AlphabetOf(words);
  std::uint32_t seed = 7;
  // Random texts of the words' own units.
  for (std::size_t length = 0; length <= kLongest; ++length)
    for (int round = 0; round < 100; ++round) ASSERT_NO_FATAL_FAILURE(check(Generated(seed, alphabet, length)));
  // Each word at each place of a text of each length; the rest of the text
  // is random too.
  for (std::u16string_view word : words) {
    for (std::size_t length = word.size(); length <= kLongest; ++length) {
      for (std::size_t at = 0; at + word.size() <= length; ++at) {
        std::u16string text = Generated(seed, alphabet, length);
        text.replace(at, word.size(), word);
        ASSERT_NO_FATAL_FAILURE(check(text));
      }
    }
  }
  // Each word with one of its units changed, a near miss, at the start, in
  // the middle and at the end of a text; and each word cut short by the end
  // of a text whose buffer goes on with the rest of it.
  for (std::u16string_view word : words) {
    for (std::size_t before : {std::size_t{0}, std::size_t{7}, std::size_t{30}}) {
      const std::u16string whole = std::u16string(before, u'x') + std::u16string(word);
      ASSERT_NO_FATAL_FAILURE(check(std::u16string_view(whole).substr(0, whole.size() - 1)));
    }
    for (std::size_t k = 0; k < word.size(); ++k) {
      std::u16string missed(word);
      missed[k] = static_cast<char16_t>(missed[k] ^ 0x100);
      for (std::size_t before : {std::size_t{0}, std::size_t{7}, std::size_t{30}}) {
        const std::u16string text = std::u16string(before, u'x') + missed;
        ASSERT_NO_FATAL_FAILURE(check(text));
        ASSERT_NO_FATAL_FAILURE(check(text + u"xxxxxxxxxxxxxxxxxxxx"));
      }
    }
  }
  // Each two words, the second overlapping the end of the first as far as
  // they agree, in a text that puts the pair across a sixteen-unit step.
  for (std::u16string_view first : words) {
    for (std::u16string_view second : words) {
      for (std::size_t overlap = 0; overlap < std::min(first.size(), second.size()); ++overlap) {
        if (first.substr(first.size() - overlap) != second.substr(0, overlap)) continue;
        const std::u16string pair = std::u16string(first) + std::u16string(second.substr(overlap));
        for (std::size_t at : {std::size_t{0}, std::size_t{9}, std::size_t{13}})
          ASSERT_NO_FATAL_FAILURE(check(std::u16string(at, u'x') + pair));
      }
    }
  }
}

TEST(WordSet, FindsWhatASearchForEachWordFinds) {
  ExpectSameAsEachOnItsOwn(kDialogLayout);
  ExpectSameAsEachOnItsOwn(kTextTags);
  ExpectSameAsEachOnItsOwn(kOddUnits);
  ExpectSameAsEachOnItsOwn(kFewFirsts);
  ExpectSameAsEachOnItsOwn(kManyFirsts);
}

TEST(WordSet, FindsWordsAcrossTheEightUnitSteps) {
  const WordSet set(kFewFirsts);
  const WordSet::Mask item = set.BitOf(u"item"), items = set.BitOf(u"items"), i = set.BitOf(u"i");
  struct Case {
    std::u16string_view text;
    WordSet::Mask found;
  };
  const Case cases[] = {
      {u"", 0},
      {u"ite", i},
      {u"<1234567item>", item | i},            // begins in the first eight, ends after
      {u"<12345678items>", item | items | i},  // begins the second eight
      {u"<123456789012345item", item | i},     // ends the text
      {u"<1234567890123456 ite", i},           // too short a rest
      {u"<dialog id=\"1\">", set.BitOf(u"dialog") | i},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(set.Found(c.text), c.found);
  }
  constexpr std::u16string_view kBoth[] = {u"item", u"items"};
  EXPECT_EQ(set.BitsOf(kBoth), item | items);
}

}  // namespace
