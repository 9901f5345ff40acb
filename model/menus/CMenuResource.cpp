// The menu model's part in the visitor and group protocol.
#include "model/menus/CMenuResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CMenuResource::Accept(CResourceVisitor& visitor) {
  visitor.VisitMenu(*this);
  return 0;
}

std::shared_ptr<markup::CTagLabelPiece> CMenuResource::GroupStartTag() const {
  return markup::MakeStartTag("<menus>", "menus");
}

std::shared_ptr<markup::CTagLabelPiece> CMenuResource::GroupEndTag() const {
  return markup::MakeEndTag("</menus>", "menus");
}

// Taking translations back is done by a later stage.
void CMenuResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
