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

#include <exception>
#include <functional>
#include <optional>
#include <typeinfo>

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"
#include "host/document/CBilingualDocument.h"
#include "host/document/DocumentWriter.h"
#include "host/document/TagAnswerMemo.h"
#include "labels/CLabelPiece.h"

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
  explicit CDocumentRecorder(Consumer consumer) : consumer_(std::move(consumer)) {}
  /// A recorder that writes every completed event with `writer`, straight
  /// from its own buffers. What the writer throws is kept (see
  /// WriteFailure) and ends the writing; the events go on being taken.
  explicit CDocumentRecorder(CDocumentFileWriter& writer) : writer_(&writer) {}
  /// What the writer threw, if anything.
  std::exception_ptr WriteFailure() const { return writeFailure_; }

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
  // With a writer: begins the segment record of the run unless it is begun.
  void OpenSegmentRecord(CDocumentFileWriter& writer);
  // Sets `kind` to the form a tag's flags make; false (traced) for none of
  // the four. (Not an optional: that was stored in halves and read back
  // whole, a stall on every tag.)
  static bool KindOf(std::u16string_view text, bool isStart, bool isEnd, bool isInline, DocumentTagKind& kind);
  // With a writer: an event's record, in the open run or on its own.
  void WriteText(std::u16string_view units);
  void WriteTag(DocumentTagKind kind, std::u16string_view name, std::u16string_view text);
  // Opens or closes label text at a tag outside a run.
  void TrackLabelText(DocumentTagKind kind, std::u16string_view text);
  // Runs `write` with the writer unless a write failed before.
  template <class Write>
  void WriteWith(Write&& write);

  Consumer consumer_;
  CDocumentFileWriter* writer_ = nullptr;
  std::exception_ptr writeFailure_;
  CBilingualDocument document_;
  bool inLabelText_ = false;
  bool finished_ = false;
  // What the label text tests answered (they search the whole text).
  TagAnswerMemo startAnswers_;
  TagAnswerMemo endAnswers_;
  // The buffers handed to the consumer, one per kind of event; a segment's
  // first `segmentPieces_` source pieces are the open run.
  DocumentEvent tagEvent_{DocumentTag{}};
  DocumentEvent textEvent_{DocumentText{}};
  DocumentEvent segmentEvent_{DocumentSegment{}};
  std::size_t segmentPieces_ = 0;
  bool segmentOpen_ = false;
  const std::type_info* hostTagType_ = nullptr;
  const std::type_info* hostTextType_ = nullptr;
};

}  // namespace host
