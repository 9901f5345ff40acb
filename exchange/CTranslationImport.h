// Filling a document's targets from an exchange file, unit by unit: the
// file's reader finds each unit's segment by identifier, checks it, and
// hands over the target; nothing changes in the document until every unit
// has been read and checked (Apply), so a refused file leaves it as it was.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "exchange/SegmentLocator.h"
#include "host/document/CBilingualDocument.h"

namespace exchange {

class CTranslationImport {
 public:
  CTranslationImport(host::CBilingualDocument& document, std::string fileName);

  struct Found {
    const SegmentPlace* place;
    const host::DocumentSegment* segment;
  };
  /// The segment of identifier `id`; nothing (and the id noted as not
  /// found) when the document has none.
  std::optional<Found> Find(const std::string& id);
  /// Throws CExchangeError: "FILE:LINE: unit ID: PROBLEM".
  [[noreturn]] void Refuse(std::uint64_t line, const std::string& id, const std::string& problem) const;
  /// The target of a found segment, for Apply.
  void Fill(const std::string& id, host::SegmentPieces target, bool review);

  /// Puts every target filled in the document; returns how many.
  std::size_t Apply();
  /// The identifiers of the units the document has no segment for.
  const std::vector<std::string>& NotFound() const { return notFound_; }

 private:
  host::CBilingualDocument& document_;
  std::string fileName_;
  std::vector<SegmentPlace> places_;
  std::map<std::string, std::size_t> byId_;
  struct Filled {
    host::SegmentPieces target;
    bool review;
  };
  std::map<std::size_t, Filled> filled_;  // by event index
  std::vector<std::string> notFound_;
};

}  // namespace exchange
