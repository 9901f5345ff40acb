// The answers a test of a tag's text gave for the texts it was asked last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace host {

/// Remembers, for a few tag texts, what a test that depends on the text
/// alone answered, so that a text asked again is compared, not searched
/// again. A document asks the same few texts over and over: every string's
/// end tag is the same, and a dialog's controls come again in each of its
/// languages (mshtml.dll asks 21 start tags 712 times). A text is kept in
/// one of two places picked by a few of its units, in place of the one
/// asked less recently; a text put out only makes it be searched again.
class TagAnswerMemo {
 public:
  template <class Test>
  bool Answer(std::u16string_view text, Test&& test) {
    // Longer texts (a control with a long caption in its tag) and the few
    // very short ones are searched.
    if (text.size() < kShortest || text.size() > kLongest) return test(text);
    Set& set = sets_[SetOf(text)];
    for (std::size_t way = 0; way < 2; ++way) {
      const Entry& entry = set.ways[way];
      if (entry.size == text.size() && SameUnits(entry.units.data(), text.data(), text.size())) {
        set.older = static_cast<std::uint8_t>(way ^ 1);
        return entry.answer;
      }
    }
    Entry& entry = set.ways[set.older];
    set.older ^= 1;
    entry.answer = test(text);
    CopyUnits(entry.units.data(), text.data(), text.size());
    entry.size = static_cast<std::uint32_t>(text.size());
    return entry.answer;
  }

 private:
  // The texts kept are compared and copied eight bytes at a time, the last
  // eight overlapping those before: a tag text is a few dozen units, for
  // which a call of memcmp, or the string instructions a memcpy of a
  // bounded size becomes, cost more than the work.
  static constexpr std::size_t kShortest = 5;
  static constexpr std::size_t kLongest = 60;
  static constexpr std::size_t kSets = 32;

  static std::uint64_t Eight(const char16_t* at) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    return bytes;
  }
  static bool SameUnits(const char16_t* a, const char16_t* b, std::size_t count) {
    for (std::size_t at = 0; at + 4 < count; at += 4)
      if (Eight(a + at) != Eight(b + at)) return false;
    return Eight(a + count - 4) == Eight(b + count - 4);
  }
  static void CopyUnits(char16_t* to, const char16_t* from, std::size_t count) {
    for (std::size_t at = 0; at + 4 < count; at += 4) std::memcpy(to + at, from + at, 8);
    std::memcpy(to + count - 4, from + count - 4, 8);
  }

  // The length and the units near the end and in the middle, where the
  // texts of one kind of tag differ (an id, a control's place).
  static std::size_t SetOf(std::u16string_view text) {
    const std::size_t size = text.size();
    const std::uint32_t mix = static_cast<std::uint32_t>(size) + text[size - 3] * 0x101u + text[size - 5] * 0x10001u +
                              text[size / 2] * 0x1000001u;
    return (mix * 0x9E3779B1u) >> 16 & (kSets - 1);
  }

  struct Entry {
    std::uint32_t size = 0;  // none: no text of fewer than kShortest units is kept
    bool answer = false;
    std::array<char16_t, kLongest> units;
  };
  struct Set {
    std::array<Entry, 2> ways{};
    std::uint8_t older = 0;  // the way asked less recently, which a new text takes
  };
  std::array<Set, kSets> sets_{};
};

}  // namespace host
