// A segment's label in the two forms the exchange formats carry:
//   - runs: editable text and protected codes (placeholders, escapes, the
//     "%%" and "&&" tags, shortcut separators), for XLIFF;
//   - the text as the binary holds it, for PO: escapes as the control
//     characters they stand for, every code as its text.
// In both, the hotkey marker is a plain "&" the translator moves, and a
// literal "&" of a dialog or menu label is "&&", as in the binary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/SegmentLocator.h"
#include "host/document/CBilingualDocument.h"

namespace exchange {

struct LabelRun {
  /// A protected code: `text` is the inline tag's text.
  bool code = false;
  std::u16string text;
  bool operator==(const LabelRun&) const = default;
};
using LabelRuns = std::vector<LabelRun>;

/// The pieces as runs; adjacent texts are joined.
LabelRuns ToRuns(const host::SegmentPieces& pieces, ResourceKind kind);
/// The pieces the runs stand for: codes become inline tags, and in labels
/// with hotkeys "&&" becomes the text "&" and a lone "&" the hotkey tag.
host::SegmentPieces FromRuns(const LabelRuns& runs, ResourceKind kind);

/// The label as the binary holds it.
std::u16string BinaryText(const host::SegmentPieces& pieces, ResourceKind kind);
/// The pieces of a label given as the binary holds it. Control characters
/// become escape tags and the inline tags of `source` are found again; where
/// the source has placeholders, every placeholder of the text becomes a tag,
/// so that one the source lacks is refused by the merge like a changed tag.
host::SegmentPieces FromBinaryText(std::u16string_view text, const host::SegmentPieces& source, ResourceKind kind);

/// Whether the label holds printf placeholders and is as a whole a valid C
/// format (every "%" starts a directive), which gettext can check.
bool IsCFormat(const host::SegmentPieces& pieces);

/// The words of a text: runs between white space (a "." between two
/// characters that are not digits counts as white space) that hold more
/// than punctuation.
std::size_t CountWords(std::u16string_view text);

}  // namespace exchange
