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
  /// Takes the pieces of this dialog (its start tag to its end tag, which is
  /// removed but not kept) from the front of `pieces`, right after the
  /// "<dialogs>" start tag that stays in the list, into a new record. A dialog
  /// whose markup does not stand next (one the markup skipped) takes nothing.
  /// Raises frame::CParserException when the dialog's end tag is missing.
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;
  /// The first record keeps its template and takes over the pieces of
  /// `translated`'s first record; the other records are dropped. Raises
  /// frame::CParserException when a dialog with markup got no translation.
  void CopyTranslation(CResource& translated) override;

  /// True when at least one record has markup to send.
  bool HasMarkup() const;

  /// The dialogs, in the order they were read.
  std::vector<CDialogItem> items;
};

}  // namespace model
