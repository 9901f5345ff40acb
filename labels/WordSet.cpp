#include "labels/WordSet.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markup {

namespace {

// Whether `length` units at `a` and `b` are the same. A word of 4 to 16
// units is compared as two overlapping loads that cover it, so that the
// compare takes no branch per unit.
inline bool SameUnits(const char16_t* a, const char16_t* b, std::size_t length) {
  const auto load8 = [](const char16_t* units) {
    std::uint64_t value;
    std::memcpy(&value, units, sizeof value);
    return value;
  };
  if (length >= 4 && length <= 8) {
    const std::size_t tail = length - 4;
    return ((load8(a) ^ load8(b)) | (load8(a + tail) ^ load8(b + tail))) == 0;
  }
#if defined(__SSE2__)
  if (length > 8 && length <= 16) {
    const auto load16 = [](const char16_t* units) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units)); };
    const std::size_t tail = length - 8;
    const __m128i same =
        _mm_and_si128(_mm_cmpeq_epi16(load16(a), load16(b)), _mm_cmpeq_epi16(load16(a + tail), load16(b + tail)));
    return _mm_movemask_epi8(same) == 0xFFFF;
  }
#endif
  for (std::size_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// A unit as an index of the tables: itself, or one index for every unit
// beyond ASCII.
template <std::size_t kOther>
inline std::size_t TableIndex(char16_t unit) {
  return std::min<std::size_t>(unit, kOther);
}

}  // namespace

inline WordSet::Mask WordSet::MatchRest(std::u16string_view text, std::size_t at, Mask candidates) const {
  Mask found = 0;
  const std::size_t room = text.size() - at;
  for (; candidates != 0; candidates &= candidates - 1) {
    const int index = __builtin_ctz(candidates);
    const std::u16string_view word = words_[static_cast<std::size_t>(index)];
    if (room >= word.size() && SameUnits(text.data() + at, word.data(), word.size())) found |= Mask{1} << index;
  }
  return found;
}

inline WordSet::Mask WordSet::MatchAt(std::u16string_view text, std::size_t at) const {
  Mask candidates = byFirst_[TableIndex<kOther>(text[at])];
  if (candidates == 0) return 0;
  const Mask found = candidates & single_;
  if (at + 1 == text.size()) return found;
  // Most places a first unit stands at are ruled out by the unit after it.
  candidates &= bySecond_[TableIndex<kOther>(text[at + 1])];
  return candidates == 0 ? found : found | MatchRest(text, at, candidates);
}

inline std::uint64_t WordSet::FirstUnitBits(const char16_t* units, std::size_t n) const {
#if defined(__SSE2__)
  // Sixteen units become sixteen bytes: the ASCII ones keep their value,
  // the others become 0 or a byte of 128 and above (signed saturation), so
  // no unit a word starts with is missed. The unused compares repeat the
  // first unit.
  const auto sixteen = [this](__m128i low, __m128i high) {
    const __m128i bytes = _mm_packus_epi16(low, high);
    const auto* copies = reinterpret_cast<const __m128i*>(firstCopies_.data());
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 0)),
                                                                _mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 1))),
                                                   _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 2)),
                                                                _mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 3)))),
                                      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 4)),
                                                                _mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 5))),
                                                   _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 6)),
                                                                _mm_cmpeq_epi8(bytes, _mm_load_si128(copies + 7)))));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
  };
  const auto load = [units](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at)); };
  if (n >= 16) {
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16) bits |= sixteen(load(at), load(at + 8)) << at;
    // The last sixteen overlap the ones before; their common units get the
    // same bits.
    if (at < n) bits |= sixteen(load(n - 16), load(n - 8)) << (n - 16);
    return bits;
  }
  if (n >= 8) {
    // The first eight and the last eight, which may overlap.
    const std::uint64_t both = sixteen(load(0), load(n - 8));
    return (both & 0xFFu) | ((both >> 8) << (n - 8));
  }
#endif
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < n; ++i) bits |= std::uint64_t{byFirst_[TableIndex<kOther>(units[i])] != 0} << i;
  return bits;
}

WordSet::Mask WordSet::Scan(std::u16string_view text, bool firstOnly) const {
  if (text.empty() || text.size() < shortest_) return 0;
  // The last place the shortest word can start.
  const std::size_t last = text.size() - shortest_;
  Mask found = 0;
  if (firstCount_ > kMaxFirsts || single_ != 0) {
    for (std::size_t at = 0; at <= last; ++at) {
      found |= MatchAt(text, at);
      if (firstOnly && found != 0) return found;
    }
    return found;
  }
  // No word is of one unit, so every place up to `last` has a unit after
  // it. Sixty-four places at a time; the words' later units may lie beyond.
  const char16_t* units = text.data();
  for (std::size_t base = 0; base <= last; base += 64) {
    const std::size_t places = last - base + 1;
    std::uint64_t bits = FirstUnitBits(units + base, std::min<std::size_t>(text.size() - base, 64));
    if (places < 64) bits &= (std::uint64_t{1} << places) - 1;
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(bits));
      const Mask candidates = byFirst_[TableIndex<kOther>(units[at])] & bySecond_[TableIndex<kOther>(units[at + 1])];
      if (candidates == 0) continue;
      found |= MatchRest(text, at, candidates);
      if (firstOnly && found != 0) return found;
    }
  }
  return found;
}

}  // namespace markup
