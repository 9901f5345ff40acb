// The model of one version information resource.
#pragma once

#include "model/CResource.h"

namespace model {

class CVersionInfoResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::VersionInfo; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

};

}  // namespace model
