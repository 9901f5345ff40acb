// The host's event sink for forward conversion: it records the parser's
// markup events as a bilingual document, gathering the translatable runs of
// label text into segments.
//
// Label text is tracked exactly as the writer's event filter tracks it: a
// start tag for which markup::IsTextStartTag holds opens it, otherwise an
// end tag for which markup::IsTextEndTag holds closes it. Inside label text
// every maximal run of text and inline tag events becomes one segment; any
// other tag ends the run (so a menu item's label and its shortcut make two
// segments). Everything else, the layout text included, is kept as it came.
#pragma once

#include <functional>
#include <optional>

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"
#include "host/document/CBilingualDocument.h"

namespace host {

class CDocumentRecorder final : public frame::ComObject<frame::IEvents> {
 public:
  /// Receives each event once it is complete (a segment when its run ends).
  using Consumer = std::function<void(DocumentEvent&&)>;

  CDocumentRecorder() = default;
  /// A recorder that hands every completed event to `consumer` instead of
  /// keeping it, so that the document is never held whole.
  explicit CDocumentRecorder(Consumer consumer) : consumer_(std::move(consumer)) {}

  /// The document recorded so far; complete once EndOfInput has come.
  const CBilingualDocument& Document() const { return document_; }
  /// Hands the document over and leaves an empty one behind.
  CBilingualDocument TakeDocument();
  /// Whether EndOfInput has come since the last StartOfInput.
  bool Finished() const { return finished_; }

  /// Ignored: the document keeps no properties.
  frame::HRESULT Property(frame::IProperty* property) override;
  /// Starts a new document with the information's source path and, when it
  /// is not 0, its target language.
  frame::HRESULT StartOfInput(frame::IDocumentInformation* information) override;
  frame::HRESULT EndOfInput() override;
  /// Ignored: the recorder makes its segments from the label text itself.
  frame::HRESULT BeginSegment(frame::ISegment* segment) override;
  frame::HRESULT EndSegment() override;
  frame::HRESULT Text(frame::IText* text) override;
  /// E_INVALIDARG for a tag whose flags are none of the four tag forms.
  frame::HRESULT Tag(frame::ITag* tag) override;

 private:
  // The run being gathered, created by its first piece.
  SegmentPieces& OpenSegment();
  // Appends a complete event; with a consumer, hands over what is complete.
  void Append(DocumentEvent event);
  void HandOverCompleted();

  Consumer consumer_;
  CBilingualDocument document_;
  bool inLabelText_ = false;
  std::optional<std::size_t> openSegment_;  // index into document_.events
  bool finished_ = false;
};

}  // namespace host
