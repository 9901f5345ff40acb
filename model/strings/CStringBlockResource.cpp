#include "model/strings/CStringBlockResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CStringBlockResource::Accept(CResourceVisitor& visitor) { return visitor.VisitStringBlock(*this); }

std::shared_ptr<markup::CTagLabelPiece> CStringBlockResource::GroupStartTag() const { return markup::MakeStartTag("<stringtable>", "stringtable"); }

std::shared_ptr<markup::CTagLabelPiece> CStringBlockResource::GroupEndTag() const { return markup::MakeEndTag("</stringtable>", "stringtable"); }

void CStringBlockResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
