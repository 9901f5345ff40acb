#include "model/dlginit/CDlgInitResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CDlgInitResource::Accept(CResourceVisitor& visitor) { return visitor.VisitDlgInit(*this); }

std::shared_ptr<markup::CTagLabelPiece> CDlgInitResource::GroupStartTag() const { return markup::MakeStartTag("<dlginit>", "dlginit"); }

std::shared_ptr<markup::CTagLabelPiece> CDlgInitResource::GroupEndTag() const { return markup::MakeEndTag("</dlginit>", "dlginit"); }

void CDlgInitResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
