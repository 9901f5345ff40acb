#include "model/versioninfo/CVersionInfoResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CVersionInfoResource::Accept(CResourceVisitor& visitor) { return visitor.VisitVersionInfo(*this); }

std::shared_ptr<markup::CTagLabelPiece> CVersionInfoResource::GroupStartTag() const { return markup::MakeStartTag("<versioninfo>", "versioninfo"); }

std::shared_ptr<markup::CTagLabelPiece> CVersionInfoResource::GroupEndTag() const { return markup::MakeEndTag("</versioninfo>", "versioninfo"); }

void CVersionInfoResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
