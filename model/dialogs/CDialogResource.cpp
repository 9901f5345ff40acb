// The dialog model and its group tags.
#include "model/dialogs/CDialogResource.h"

#include <algorithm>

#include "model/CResourceVisitor.h"

namespace model {

int CDialogResource::Accept(CResourceVisitor& visitor) {
  return visitor.VisitDialog(*this);
}

std::shared_ptr<markup::CTagLabelPiece> CDialogResource::GroupStartTag() const {
  return markup::MakeStartTag("<dialogs>", "dialogs");
}

std::shared_ptr<markup::CTagLabelPiece> CDialogResource::GroupEndTag() const {
  return markup::MakeEndTag("</dialogs>", "dialogs");
}

void CDialogResource::LoadFromMarkup(markup::LabelPieceList&) {}

bool CDialogResource::HasMarkup() const {
  return std::any_of(items.begin(), items.end(), [](const CDialogItem& item) { return !item.pieces.empty(); });
}

}  // namespace model
