// The model of one dialog init resource. Its contents live in the dialog init
// registry, where the dialog of the same identifier looks them up; the entry
// itself makes no markup.
#pragma once

#include "model/CResource.h"

namespace model {

class CDlgInitResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::DialogInit; }
  /// Calls the visitor's dialog init operation, which does nothing.
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;
};

}  // namespace model
