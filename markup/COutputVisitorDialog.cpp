// The dialogs' part of the markup document: each dialog record's label
// pieces as tag and text events, with the dialog layout (tabs before and
// line feeds after the structural tags; label texts and inline tags have
// none).
#include "markup/COutputVisitor.h"
#include "model/dialogs/CDialogResource.h"

namespace markup {

namespace {
// Every dialog starts at this depth: inside "<resources>" and "<dialogs>".
constexpr std::int16_t kDialogIndentDepth = 2;
}  // namespace

int COutputVisitor::VisitDialog(model::CDialogResource& resource) {
  BeginVisit(Group::Dialogs, resource.HasMarkup());
  for (const model::CDialogItem& dialog : resource.items) {
    indentDepth = kDialogIndentDepth;
    for (const LabelPiecePtr& piece : dialog.pieces) {
      if (const CTextLabelPiece* text = AsText(piece)) {
        SendText(text->text);
        continue;
      }
      const CTagLabelPiece* tag = AsTag(piece);
      if (!tag) continue;
      if (tag->IsInline()) {
        SendTag(*tag);
        continue;
      }
      const std::uint32_t layoutWords = IndentDialogTag(tag->tagText, tag->IsStart());
      SendTag(*tag);
      NewlineAfterDialogTag(layoutWords);
    }
  }
  EndVisit(Group::Dialogs);
  return 0;
}

}  // namespace markup
