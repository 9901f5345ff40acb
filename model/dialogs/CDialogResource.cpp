#include "model/dialogs/CDialogResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CDialogResource::Accept(CResourceVisitor& visitor) { return visitor.VisitDialog(*this); }

std::shared_ptr<markup::CTagLabelPiece> CDialogResource::GroupStartTag() const { return markup::MakeStartTag("<dialogs>", "dialogs"); }

std::shared_ptr<markup::CTagLabelPiece> CDialogResource::GroupEndTag() const { return markup::MakeEndTag("</dialogs>", "dialogs"); }

void CDialogResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
