// The version information model: its group tags and its visit.
#include "model/versioninfo/CVersionInfoResource.h"

#include "model/CResourceVisitor.h"

namespace model {

namespace {
constexpr const char* kGroupName = "versioninfo";
constexpr const char* kGroupStartText = "<versioninfo>";
constexpr const char* kGroupEndText = "</versioninfo>";
}  // namespace

int CVersionInfoResource::Accept(CResourceVisitor& visitor) {
  return visitor.VisitVersionInfo(*this);
}

std::shared_ptr<markup::CTagLabelPiece> CVersionInfoResource::GroupStartTag() const {
  return markup::MakeStartTag(kGroupStartText, kGroupName);
}

std::shared_ptr<markup::CTagLabelPiece> CVersionInfoResource::GroupEndTag() const {
  return markup::MakeEndTag(kGroupEndText, kGroupName);
}

void CVersionInfoResource::LoadFromMarkup(markup::LabelPieceList&) {}

}  // namespace model
