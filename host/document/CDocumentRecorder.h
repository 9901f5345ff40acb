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
#include <string_view>

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"
#include "host/document/CBilingualDocument.h"

namespace host {

class CDocumentRecorder final : public frame::ComObject<frame::IEvents> {
 public:
  /// Receives each event once it is complete (a segment when its run ends).
  using Consumer = std::function<void(DocumentEvent&&)>;

  /// A recorder that keeps the document (see Document and TakeDocument).
  CDocumentRecorder();
  /// A recorder that hands every completed event to `consumer` instead of
  /// keeping it, so that the document is never held whole. The event is
  /// the recorder's own buffer, reused for the next event of its kind: a
  /// consumer that keeps it moves it out.
  /// The consumer is called from the recorder's event operations, which
  /// the parser calls: it must not throw.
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
  // The next piece of the run being gathered, reusing the buffers of the
  // piece in that place of the previous run when it is of the same class.
  template <class Piece>
  Piece& NextSegmentPiece();
  // Hands over the run being gathered, if any.
  void CloseSegment();
  // The buffer a text event is read into.
  std::u16string& TextBuffer();
  // The form a tag's flags make; nothing (traced) for none of the four.
  static std::optional<DocumentTagKind> KindOf(std::u16string_view text, bool isStart, bool isEnd, bool isInline);
  // Opens or closes label text at a tag outside a run.
  void TrackLabelText(DocumentTagKind kind, std::u16string_view text);

  Consumer consumer_;
  CBilingualDocument document_;
  bool inLabelText_ = false;
  bool finished_ = false;
  // The buffers handed to the consumer, one per kind of event; a segment's
  // first `segmentPieces_` source pieces are the open run.
  DocumentEvent tagEvent_{DocumentTag{}};
  DocumentEvent textEvent_{DocumentText{}};
  DocumentEvent segmentEvent_{DocumentSegment{}};
  std::size_t segmentPieces_ = 0;
  bool segmentOpen_ = false;
};

}  // namespace host
