// Filling a document's targets from an exchange file.
#include "exchange/CTranslationImport.h"

#include "exchange/CExchangeError.h"

namespace exchange {

// Notes where each segment stands. A reader then calls Find and Fill for each unit and Apply at
// the end. Places are event indexes, so the document's events must not be added or removed in
// between. Of equal identifiers the first wins.
CTranslationImport::CTranslationImport(host::CBilingualDocument& document, std::string fileName)
    : document_(document), fileName_(std::move(fileName)), places_(LocateSegments(document)) {
  for (std::size_t i = 0; i < places_.size(); ++i) byId_.emplace(places_[i].id, i);
}

std::optional<CTranslationImport::Found> CTranslationImport::Find(const std::string& id) {
  const auto at = byId_.find(id);
  if (at == byId_.end()) {
    notFound_.push_back(id);
    return std::nullopt;
  }
  const SegmentPlace& place = places_[at->second];
  return Found{&place, &std::get<host::DocumentSegment>(document_.events[place.event])};
}

void CTranslationImport::Refuse(std::uint64_t line, const std::string& id, const std::string& problem) const {
  throw CExchangeError(fileName_ + ":" + std::to_string(line) + ": unit " + id + ": " + problem);
}

// `id` must be one that Find has found; at() throws for others. Filling the same segment twice
// keeps the later target.
void CTranslationImport::Fill(const std::string& id, host::SegmentPieces target, bool review) {
  filled_[places_[byId_.at(id)].event] = Filled{std::move(target), review};
}

std::size_t CTranslationImport::Apply() {
  for (auto& [event, filled] : filled_) {
    auto& segment = std::get<host::DocumentSegment>(document_.events[event]);
    segment.target = std::move(filled.target);
    segment.review = filled.review;
  }
  const std::size_t count = filled_.size();
  // The targets have been moved out, so the entries must go: a second Apply then changes nothing
  // and returns 0.
  filled_.clear();
  return count;
}

}  // namespace exchange
