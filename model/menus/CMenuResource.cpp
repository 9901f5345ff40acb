#include "model/menus/CMenuResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CMenuResource::Accept(CResourceVisitor& visitor) { return visitor.VisitMenu(*this); }

std::shared_ptr<markup::CTagLabelPiece> CMenuResource::GroupStartTag() const { return markup::MakeStartTag("<menus>", "menus"); }

std::shared_ptr<markup::CTagLabelPiece> CMenuResource::GroupEndTag() const { return markup::MakeEndTag("</menus>", "menus"); }

void CMenuResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
