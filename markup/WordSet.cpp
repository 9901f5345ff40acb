#include "markup/WordSet.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markup {

inline WordSet::Mask WordSet::MatchAt(std::u16string_view text, std::size_t at) const {
  const char16_t unit = text[at];
  if (unit >= 128) return 0;
  Mask candidates = byFirst_[unit];
  if (candidates == 0) return 0;
  // Most places a first unit stands at are ruled out by the unit after it.
  Mask found = candidates & single_;
  if (at + 1 == text.size()) return found;
  const char16_t second = text[at + 1];
  candidates &= second < 128 ? bySecond_[second] : otherSecond_;
  for (; candidates != 0; candidates &= candidates - 1) {
    const int index = __builtin_ctz(candidates);
    const std::u16string_view word = words_[static_cast<std::size_t>(index)];
    if (text.size() - at >= word.size() &&
        std::char_traits<char16_t>::compare(text.data() + at + 1, word.data() + 1, word.size() - 1) == 0)
      found |= Mask{1} << index;
  }
  return found;
}

WordSet::Mask WordSet::Scan(std::u16string_view text, bool firstOnly) const {
  if (text.size() < shortest_) return 0;
  // The last place the shortest word can start.
  const std::size_t last = text.size() - shortest_;
  Mask found = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  if (firstCount_ <= firsts_.size()) {
    // Eight compares whatever the count: the unused ones repeat the first.
    __m128i wanted[8];
    for (std::size_t i = 0; i < 8; ++i)
      wanted[i] = _mm_set1_epi16(static_cast<short>(firsts_[i < firstCount_ ? i : 0]));
    for (; at + 8 <= text.size() && at <= last; at += 8) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      const __m128i hits = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(eight, wanted[0]), _mm_cmpeq_epi16(eight, wanted[1])),
                       _mm_or_si128(_mm_cmpeq_epi16(eight, wanted[2]), _mm_cmpeq_epi16(eight, wanted[3]))),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(eight, wanted[4]), _mm_cmpeq_epi16(eight, wanted[5])),
                       _mm_or_si128(_mm_cmpeq_epi16(eight, wanted[6]), _mm_cmpeq_epi16(eight, wanted[7]))));
      // Two bits for each unit that is a first unit; the lower one is kept.
      for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0x5555u; bits != 0; bits &= bits - 1) {
        const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(bits)) / 2;
        if (candidate > last) break;
        found |= MatchAt(text, candidate);
        if (firstOnly && found != 0) return found;
      }
    }
  }
#endif
  for (; at <= last; ++at) {
    found |= MatchAt(text, at);
    if (firstOnly && found != 0) return found;
  }
  return found;
}

}  // namespace markup
