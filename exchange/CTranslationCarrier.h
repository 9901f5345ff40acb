// Carrying the translations of a document of one version of a binary into
// the document of the next: each new segment takes the old target found for
// it by identifier and source text (see Carry), so that a translator only
// looks again at what changed.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "exchange/SegmentLocator.h"
#include "host/document/CBilingualDocument.h"

namespace exchange {

/// What became of the new document's segments, and of the old targets.
struct CarryReport {
  /// Same identifier, same source: taken as they were.
  std::size_t unchanged = 0;
  /// Same source at another identifier: taken; each as {old id, new id}.
  std::vector<std::pair<std::string, std::string>> moved;
  /// Same identifier, changed source: taken and marked for review.
  std::size_t review = 0;
  /// No target to take.
  std::size_t untranslated = 0;
  /// The identifiers of the old targets that no new segment took.
  std::vector<std::string> left;
};

class CTranslationCarrier {
 public:
  /// Takes note of the translated segments of `old`, which must outlive
  /// the carrier.
  explicit CTranslationCarrier(const host::CBilingualDocument& old);

  /// Fills the targets of `document`'s segments from the old ones: a
  /// segment takes the target of the old segment of its identifier when
  /// their sources are the same, else of the first old segment with its
  /// source, else of the old segment of its identifier, marked for review.
  /// The sources compare their texts and inline tags exactly. A carried
  /// target keeps its old review mark; every other segment is left
  /// untranslated.
  CarryReport Carry(host::CBilingualDocument& document) const;

 private:
  struct PiecesLess {
    bool operator()(const host::SegmentPieces& a, const host::SegmentPieces& b) const;
  };
  struct OldSegment {
    std::string id;
    const host::DocumentSegment* segment;
  };

  std::vector<OldSegment> old_;                                      // translated ones, in document order
  std::map<std::string, std::size_t> byId_;                          // into old_
  std::map<host::SegmentPieces, std::size_t, PiecesLess> bySource_;  // the first with that source
};

}  // namespace exchange
