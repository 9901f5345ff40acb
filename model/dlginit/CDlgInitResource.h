// The model of one dialog init resource: the initial items of a dialog's combo and list boxes.
#pragma once

#include "model/CResource.h"

namespace model {

class CDlgInitResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::DialogInit; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

};

}  // namespace model
