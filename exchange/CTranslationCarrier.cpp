// Carrying translations to a new version's document.
#include "exchange/CTranslationCarrier.h"

#include <set>
#include <tuple>

namespace exchange {

namespace {

// A strict ordering of pieces, needed because a segment's source serves as a map key. The
// variant's index decides first, so a text never equals a tag of the same characters.
bool PieceLess(const host::SegmentPiece& a, const host::SegmentPiece& b) {
  if (a.index() != b.index()) return a.index() < b.index();
  // Both pieces hold the same alternative from here on, so reading `b` as that type cannot throw.
  if (const auto* text = std::get_if<host::DocumentText>(&a)) return text->text < std::get<host::DocumentText>(b).text;
  const auto& tagA = std::get<host::DocumentTag>(a);
  const auto& tagB = std::get<host::DocumentTag>(b);
  return std::tie(tagA.kind, tagA.name, tagA.text) < std::tie(tagB.kind, tagB.name, tagB.text);
}

}  // namespace

// Compares piece by piece; a sequence that is the beginning of another sorts before it. How a text
// is divided counts too: "ab" in one piece differs from "a" and "b" in two.
bool CTranslationCarrier::PiecesLess::operator()(const host::SegmentPieces& a, const host::SegmentPieces& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), PieceLess);
}

CTranslationCarrier::CTranslationCarrier(const host::CBilingualDocument& old) {
  for (const SegmentPlace& place : LocateSegments(old)) {
    const auto& segment = std::get<host::DocumentSegment>(old.events[place.event]);
    if (!segment.target) continue;
    // The size before the push_back below is the index this segment will get. emplace keeps an
    // existing entry, so the first of several equal keys wins.
    byId_.emplace(place.id, old_.size());
    bySource_.emplace(segment.source, old_.size());
    old_.push_back({place.id, &segment});
  }
}

CarryReport CTranslationCarrier::Carry(host::CBilingualDocument& document) const {
  CarryReport report;
  // Indexes into old_. One old target may serve several new segments, and the set counts it once.
  std::set<std::size_t> taken;
  for (const SegmentPlace& place : LocateSegments(document)) {
    auto& segment = std::get<host::DocumentSegment>(document.events[place.event]);
    const auto sameId = byId_.find(place.id);
    const auto sameSource = bySource_.find(segment.source);
    std::size_t from;
    bool review = false;
    if (sameId != byId_.end() && old_[sameId->second].segment->source == segment.source) {
      from = sameId->second;
      ++report.unchanged;
    } else if (sameSource != bySource_.end()) {
      from = sameSource->second;
      report.moved.emplace_back(old_[from].id, place.id);
    } else if (sameId != byId_.end()) {
      from = sameId->second;
      review = true;
      ++report.review;
    } else {
      // Clears a target the new document may already have had.
      segment.target.reset();
      segment.review = false;
      ++report.untranslated;
      continue;
    }
    segment.target = old_[from].segment->target;
    segment.review = review || old_[from].segment->review;
    taken.insert(from);
  }
  // What no new segment used, in the order of the old document.
  for (std::size_t i = 0; i < old_.size(); ++i)
    if (!taken.count(i)) report.left.push_back(old_[i].id);
  return report;
}

}  // namespace exchange
