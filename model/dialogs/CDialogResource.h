// The model of one dialog template.
#pragma once

#include "model/CResource.h"

namespace model {

class CDialogResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::Dialog; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

};

}  // namespace model
