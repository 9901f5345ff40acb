// The one-pass search for several words, checked against a search for each
// word on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "markup/WordSet.h"

namespace {

using markup::WordSet;

template <std::size_t N>
WordSet::Mask EachOnItsOwn(std::u16string_view text, const std::u16string_view (&words)[N]) {
  WordSet::Mask found = 0;
  for (std::size_t i = 0; i < N; ++i)
    if (text.find(words[i]) != std::u16string_view::npos) found |= WordSet::Mask{1} << i;
  return found;
}

// Few first units: the text is scanned eight units at a time.
constexpr std::u16string_view kFewFirsts[] = {u"item", u"items", u"/item", u"i", u"dialog", u"d\u00e9"};
// More than eight first units: the text is scanned one unit at a time.
constexpr std::u16string_view kManyFirsts[] = {u"a", u"bb", u"cde", u"d", u"ef", u"f/", u"gh", u"hi", u"ij", u"jk"};

// Texts of every length to a few eight-unit steps, over an alphabet of the
// words' units, two units outside ASCII and one standing for the rest; the
// same generator every run.
std::u16string Generated(std::uint32_t& seed, std::size_t length) {
  static constexpr char16_t kAlphabet[] = u"itemsd/oglab\u00e9\u00e8cfhjkx";
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    text += kAlphabet[(seed >> 16) % (std::size(kAlphabet) - 1)];
  }
  return text;
}

template <std::size_t N>
void ExpectSameAsEachOnItsOwn(const std::u16string_view (&words)[N]) {
  const WordSet set(words);
  std::uint32_t seed = 7;
  for (std::size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 200; ++round) {
      const std::u16string text = Generated(seed, length);
      const WordSet::Mask expected = EachOnItsOwn(text, words);
      ASSERT_EQ(set.Found(text), expected) << std::string(text.begin(), text.end());
      ASSERT_EQ(set.AnyIn(text), expected != 0);
    }
  }
}

TEST(WordSet, FindsWhatASearchForEachWordFinds) {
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
