// The dialog init resource model: its group tags and its visit.
#include "model/dlginit/CDlgInitResource.h"

#include "model/CResourceVisitor.h"

namespace model {

namespace {
// Supplies the group tags of dialog init resources and forwards the visit to the visitor,
// returning its result.
constexpr const char* kGroupName = "dlginits::";
constexpr const char* kGroupStartText = "<dlginits::>";
constexpr const char* kGroupEndText = "</dlginits::>";
}  // namespace

int CDlgInitResource::Accept(CResourceVisitor& visitor) {
  return visitor.VisitDlgInit(*this);
}

std::shared_ptr<markup::CTagLabelPiece> CDlgInitResource::GroupStartTag() const {
  return markup::MakeStartTag(kGroupStartText, kGroupName);
}

std::shared_ptr<markup::CTagLabelPiece> CDlgInitResource::GroupEndTag() const {
  return markup::MakeEndTag(kGroupEndText, kGroupName);
}

// The piece list is left untouched, because translated items come back through
// CDlgInitRegistry::SetItems() and not through this model.
void CDlgInitResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
