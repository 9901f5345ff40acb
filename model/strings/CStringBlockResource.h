// The model of one string table block: sixteen consecutive string identifiers.
#pragma once

#include "model/CResource.h"

namespace model {

class CStringBlockResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::StringTable; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

};

}  // namespace model
