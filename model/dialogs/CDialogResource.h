// The dialog model: one record per dialog resource read into it, each with
// its template and the label pieces of its markup.
#pragma once

#include <vector>

#include "model/CResource.h"
#include "model/dialogs/CDialogItem.h"

namespace model {

class CDialogResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::Dialog; }
  int Accept(CResourceVisitor& visitor) override;
  /// "<dialogs>" and "</dialogs>".
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

  /// True when at least one record has markup to send.
  bool HasMarkup() const;

  /// The dialogs, in the order they were read.
  std::vector<CDialogItem> items;
};

}  // namespace model
