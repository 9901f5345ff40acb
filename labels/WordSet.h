// A few words looked for at once in a tag's text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace markup {

/// Up to 32 words, each starting with an ASCII unit, searched for as
/// substrings of a text in one pass over it. Tag texts are short and most of
/// their units are letters of no word, so the pass first marks, sixteen
/// units at a time, where one of the words' first units stands (one bit per
/// unit), and only at those places looks up which words start with that
/// unit and the one after it; the rest of a word is compared only where
/// both agree. The tag tests ask several words of every tag; one pass costs
/// less than one scan per word.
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
        if (firstCount_ < kMaxFirsts) firsts_[firstCount_] = static_cast<std::uint8_t>(first);
        ++firstCount_;
      }
      byFirst_[first] |= Mask{1} << i;
      if (word.size() == 1)
        single_ |= Mask{1} << i;
      else
        bySecond_[word[1] < kOther ? word[1] : kOther] |= Mask{1} << i;
    }
    count_ = N;
    // Sixteen copies of each first unit, one compare's operand; the unused
    // ones repeat the first, so that every scan makes the same compares.
    for (std::size_t k = 0; k < kMaxFirsts; ++k)
      for (std::uint8_t& copy : firstCopies_[k]) copy = firsts_[k < firstCount_ ? k : 0];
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
  /// The distinct first units the sixteen-unit marking compares with; a set
  /// with more is scanned one unit at a time.
  static constexpr std::size_t kMaxFirsts = 8;

  Mask Scan(std::u16string_view text, bool firstOnly) const;
  /// The words found at `at`, any place of `text`: for the sets the
  /// marking does not serve (more than eight first units, or a word of one).
  Mask MatchAt(std::u16string_view text, std::size_t at) const;
  /// Which of `candidates`, the words the tables give for the first two
  /// units at `at`, occur there; each is compared whole.
  Mask MatchRest(std::u16string_view text, std::size_t at, Mask candidates) const;
  /// One bit for each of the `n` units at `units` (1 to 64 of them) that is
  /// one of the first units (a unit of 0x8000 and above also when a word
  /// starts with the unit 0: the marks are checked after).
  std::uint64_t FirstUnitBits(const char16_t* units, std::size_t n) const;

  std::array<std::u16string_view, kMaxWords> words_{};
  // The tables are indexed by a unit, or by kOther for every unit beyond
  // ASCII, so that a lookup takes no branch.
  static constexpr std::size_t kOther = 128;
  std::array<Mask, kOther + 1> byFirst_{};         // the words by their first unit (none beyond ASCII)
  std::array<Mask, kOther + 1> bySecond_{};        // the longer words by their second unit
  Mask single_ = 0;                                // the words of one unit
  std::array<std::uint8_t, kMaxFirsts> firsts_{};  // the distinct first units, when no more than 8
  alignas(16) std::array<std::array<std::uint8_t, 16>, kMaxFirsts> firstCopies_{};
  std::size_t firstCount_ = 0;
  std::size_t count_ = 0;
  std::size_t shortest_ = 0;
};

}  // namespace markup
