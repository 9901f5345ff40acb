// How much of a document there is to translate and how much is done:
// segments, words and characters of the source texts, by resource kind.
#pragma once

#include <array>
#include <cstddef>

#include "exchange/SegmentLocator.h"
#include "host/document/CBilingualDocument.h"

namespace exchange {

struct TextCounts {
  std::size_t segments = 0;
  /// Of the source text as the binary holds it (see CountWords).
  std::size_t words = 0;
  /// UTF-16 units of that text.
  std::size_t characters = 0;
  TextCounts& operator+=(const TextCounts& other);
};

struct StatisticsRow {
  /// Segments with a target; `review` is the part of them marked for review.
  TextCounts translated, review, untranslated;
  TextCounts Total() const;
  StatisticsRow& operator+=(const StatisticsRow& other);
};

struct DocumentStatistics {
  /// Indexed by ResourceKind.
  std::array<StatisticsRow, 5> byKind{};
  StatisticsRow Total() const;
  DocumentStatistics& operator+=(const DocumentStatistics& other);
};

DocumentStatistics CountDocument(const host::CBilingualDocument& document);

}  // namespace exchange
