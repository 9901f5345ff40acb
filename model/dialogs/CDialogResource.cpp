// The dialog model: its group tags, and in backward conversion the taking of
// each dialog's translated pieces from the collected markup.
#include "model/dialogs/CDialogResource.h"

#include <algorithm>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "labels/TagTests.h"
#include "model/CResourceVisitor.h"
#include "platform/CodePages.h"

namespace model {

namespace {

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

[[noreturn]] void FailMarkup(const std::string& where) {
  frame::Trace(where + "\n");
  throw frame::CParserException(frame::kCorruptedDocumentMessage);
}

}  // namespace

int CDialogResource::Accept(CResourceVisitor& visitor) {
  return visitor.VisitDialog(*this);
}

std::shared_ptr<markup::CTagLabelPiece> CDialogResource::GroupStartTag() const {
  return markup::MakeStartTag("<dialogs>", "dialogs");
}

std::shared_ptr<markup::CTagLabelPiece> CDialogResource::GroupEndTag() const {
  return markup::MakeEndTag("</dialogs>", "dialogs");
}

void CDialogResource::LoadFromMarkup(markup::LabelPieceList& pieces) {
  const std::string id = Trim(identifierText);
  const auto group = std::find_if(pieces.begin(), pieces.end(), [](const markup::LabelPiecePtr& piece) {
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    return tag && markup::IsDialogsStartTag(*tag);
  });
  if (group == pieces.end()) {
    frame::Trace("dialog " + id + ": the translated markup has no dialogs group\n");
    return;
  }
  // The dialogs are taken in model order, so the next one is this dialog's,
  // unless the markup skipped this dialog: then it belongs to a later one and
  // stays where it is. The start tag is compared whole, as the markup made it.
  const auto first = group + 1;
  const std::u16string startTag = u"<dialog id=\"" + platform::CodePages::FromAnsi(id) + u"\">";
  const markup::CTagLabelPiece* open = first == pieces.end() ? nullptr : markup::AsTag(*first);
  if (!open || !open->IsStart() || open->tagText != startTag) {
    frame::Trace("dialog " + id + ": the translated markup holds no dialog of this id next\n");
    return;
  }
  const auto end = std::find_if(first, pieces.end(), [](const markup::LabelPiecePtr& piece) {
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    return tag && markup::IsDialogEndTag(*tag);
  });
  if (end == pieces.end()) FailMarkup("dialog " + id + ": the translated markup does not close the dialog");

  CDialogItem& record = items.emplace_back();
  record.identifierText = id;
  record.language = language;
  record.pieces.assign(first, end);
  pieces.erase(first, end + 1);
}

void CDialogResource::CopyTranslation(CResource& translated) {
  auto* other = dynamic_cast<CDialogResource*>(&translated);
  if (!other) FailMarkup("dialog " + identifierText + ": the translation is not a dialog model");
  if (items.empty()) return;
  items.resize(1);
  CDialogItem& record = items.front();
  if (other->items.empty()) {
    // A skipped dialog has nothing to translate; one with markup must have
    // its translation, or its texts would silently stay the source's.
    if (!record.pieces.empty())
      FailMarkup("dialog " + record.identifierText + ": the translated markup has no texts for it");
    return;
  }
  record.pieces = other->items.front().pieces;
}

bool CDialogResource::HasMarkup() const {
  return std::any_of(items.begin(), items.end(), [](const CDialogItem& item) { return !item.pieces.empty(); });
}

}  // namespace model
