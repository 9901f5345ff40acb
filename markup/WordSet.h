// A few words looked for at once in a tag's text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace markup {

/// Up to 32 words, each starting with an ASCII unit, searched for as
/// substrings of a text in one pass over it: the text is scanned for the
/// words' first units, eight units at a time, and the words are compared
/// only where one of those stands. The tag tests ask several words of every
/// tag; one pass costs less than one scan per word.
class WordSet {
 public:
  static constexpr std::size_t kMaxWords = 32;
  /// The bit of each word in a `Found` mask is its index in `words`.
  using Mask = std::uint32_t;

  template <std::size_t N>
  constexpr explicit WordSet(const std::u16string_view (&words)[N]) {
    static_assert(N > 0 && N <= kMaxWords, "a word set holds 1 to 32 words");
    for (std::size_t i = 0; i < N; ++i) {
      const std::u16string_view word = words[i];
      if (word.empty() || word.front() >= 128) throw std::invalid_argument("a word starts with an ASCII unit");
      words_[i] = word;
      if (shortest_ == 0 || word.size() < shortest_) shortest_ = word.size();
      const auto first = static_cast<std::size_t>(word.front());
      if (byFirst_[first] == 0) {
        if (firstCount_ < firsts_.size()) firsts_[firstCount_] = word.front();
        ++firstCount_;
      }
      byFirst_[first] |= Mask{1} << i;
      if (word.size() == 1)
        single_ |= Mask{1} << i;
      else if (word[1] < 128)
        bySecond_[static_cast<std::size_t>(word[1])] |= Mask{1} << i;
      else
        otherSecond_ |= Mask{1} << i;
    }
    count_ = N;
  }

  /// The words that occur in `text`, one bit each.
  Mask Found(std::u16string_view text) const { return Scan(text, false); }
  /// Whether any of the words occurs in `text`.
  bool AnyIn(std::u16string_view text) const { return Scan(text, true) != 0; }
  /// The bits of the words of `words` (each one of this set's).
  template <std::size_t N>
  constexpr Mask BitsOf(const std::u16string_view (&words)[N]) const {
    Mask bits = 0;
    for (std::u16string_view word : words) bits |= BitOf(word);
    return bits;
  }
  constexpr Mask BitOf(std::u16string_view word) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (words_[i] == word) return Mask{1} << i;
    throw std::invalid_argument("not a word of the set");
  }

 private:
  Mask Scan(std::u16string_view text, bool firstOnly) const;
  Mask MatchAt(std::u16string_view text, std::size_t at) const;

  std::array<std::u16string_view, kMaxWords> words_{};
  std::array<Mask, 128> byFirst_{};   // the words starting with each ASCII unit
  std::array<Mask, 128> bySecond_{};  // the longer words by their second unit, when ASCII
  Mask otherSecond_ = 0;              // the words whose second unit is not
  Mask single_ = 0;                   // the words of one unit
  std::array<char16_t, 8> firsts_{};  // the distinct first units, when no more than 8
  std::size_t firstCount_ = 0;
  std::size_t count_ = 0;
  std::size_t shortest_ = 0;
};

}  // namespace markup
