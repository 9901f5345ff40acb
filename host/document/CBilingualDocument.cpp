// The bilingual document model: segment counts and the names of the tag
// forms as the document format spells them.
#include "host/document/CBilingualDocument.h"

#include <algorithm>

namespace host {

namespace {
// Both lookups below read this one table, so a kind's word is the same in each direction.
constexpr std::pair<DocumentTagKind, std::string_view> kTagKindNames[] = {
    {DocumentTagKind::kStart, "start"},
    {DocumentTagKind::kEnd, "end"},
    {DocumentTagKind::kStandalone, "standalone"},
    {DocumentTagKind::kInline, "inline"},
};
}  // namespace

std::size_t CBilingualDocument::SegmentCount() const {
  return std::count_if(events.begin(), events.end(),
                       [](const DocumentEvent& event) { return std::holds_alternative<DocumentSegment>(event); });
}

// A segment whose target is present but empty counts as translated; only a missing target does
// not.
std::size_t CBilingualDocument::TranslatedSegmentCount() const {
  return std::count_if(events.begin(), events.end(), [](const DocumentEvent& event) {
    const auto* segment = std::get_if<DocumentSegment>(&event);
    return segment && segment->target.has_value();
  });
}

const char* TagKindName(DocumentTagKind kind) {
  for (const auto& [k, name] : kTagKindNames) {
    if (k == kind) {
      // Returning data() as a C string works because each name views a whole literal, which ends
      // in a null character.
      return name.data();
    }
  }
  return "standalone";
}

std::optional<DocumentTagKind> TagKindFromName(std::string_view name) {
  for (const auto& [kind, word] : kTagKindNames) {
    if (name == word) {
      return kind;
    }
  }
  // The match is exact, so "Start" names no kind.
  return std::nullopt;
}

}  // namespace host
