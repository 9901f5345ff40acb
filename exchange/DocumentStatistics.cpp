// Counting a document's segments, words and characters.
#include "exchange/DocumentStatistics.h"

#include "exchange/LabelText.h"

namespace exchange {

TextCounts& TextCounts::operator+=(const TextCounts& other) {
  segments += other.segments;
  words += other.words;
  characters += other.characters;
  return *this;
}

// Leaves out `review`, which is already part of `translated`: 10 translated, 3 of them for review,
// and 5 untranslated make 15 segments, not 18.
TextCounts StatisticsRow::Total() const {
  TextCounts total = translated;
  total += untranslated;
  return total;
}

StatisticsRow& StatisticsRow::operator+=(const StatisticsRow& other) {
  translated += other.translated;
  review += other.review;
  untranslated += other.untranslated;
  return *this;
}

StatisticsRow DocumentStatistics::Total() const {
  StatisticsRow total;
  for (const StatisticsRow& row : byKind) total += row;
  return total;
}

DocumentStatistics& DocumentStatistics::operator+=(const DocumentStatistics& other) {
  for (std::size_t i = 0; i < byKind.size(); ++i) byKind[i] += other.byKind[i];
  return *this;
}

// Measures the source text even for translated segments, so the figures tell the amount of work
// and do not change with the length of a translation.
DocumentStatistics CountDocument(const host::CBilingualDocument& document) {
  DocumentStatistics statistics;
  for (const SegmentPlace& place : LocateSegments(document)) {
    const auto& segment = std::get<host::DocumentSegment>(document.events[place.event]);
    const std::u16string text = BinaryText(segment.source, place.kind);
    const TextCounts counts{1, CountWords(text), text.size()};
    // The kind's numeric value is the index, so byKind needs a place for every ResourceKind.
    StatisticsRow& row = statistics.byKind[static_cast<std::size_t>(place.kind)];
    if (!segment.target) {
      row.untranslated += counts;
      continue;
    }
    row.translated += counts;
    // Added on top of `translated`, not in place of it, which keeps `review` a subset.
    if (segment.review) row.review += counts;
  }
  return statistics;
}

}  // namespace exchange
