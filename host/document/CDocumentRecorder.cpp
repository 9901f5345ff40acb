// Recording the parser's events as a bilingual document.
#include "host/document/CDocumentRecorder.h"

#include <utility>

#include "frame/Trace.h"
#include "labels/TagTests.h"
#include "platform/CodePages.h"

namespace host {

using namespace frame;

namespace {
constexpr const char* kOddTagTrace =
    "Document recorder: refused the tag %s: its flags (start %d, end %d, inline %d) "
    "are none of the four tag forms\n";
}  // namespace

CDocumentRecorder::CDocumentRecorder()
    : consumer_([this](DocumentEvent&& event) { document_.events.push_back(std::move(event)); }) {}

// Closes the open run first, so that a document taken before EndOfInput still ends with its last
// segment.
CBilingualDocument CDocumentRecorder::TakeDocument() {
  CloseSegment();
  CBilingualDocument document = std::move(document_);
  // Moving from an optional leaves it engaged, so only a fresh document clears the old languages.
  document_ = CBilingualDocument{};
  inLabelText_ = false;
  return document;
}

// Slots below `segmentPieces_` belong to the open run; those above are leftovers that may be
// reused. After a three-piece run whose buffer stayed here, a new run starts at slot 0 and
// overwrites it. The reference holds only until the next call, since growing the vector may move
// the pieces.
template <class Piece>
Piece& CDocumentRecorder::NextSegmentPiece() {
  if (!std::holds_alternative<DocumentSegment>(segmentEvent_)) segmentEvent_ = DocumentSegment{};
  SegmentPieces& pieces = std::get<DocumentSegment>(segmentEvent_).source;
  if (!segmentOpen_) {
    segmentOpen_ = true;
    segmentPieces_ = 0;
  }
  const std::size_t at = segmentPieces_++;
  if (at == pieces.size()) return std::get<Piece>(pieces.emplace_back(Piece{}));
  if (!std::holds_alternative<Piece>(pieces[at])) pieces[at] = Piece{};
  return std::get<Piece>(pieces[at]);
}

std::u16string& CDocumentRecorder::TextBuffer() {
  // A consumer may have left something else in the buffer it was given.
  if (!std::holds_alternative<DocumentText>(textEvent_)) textEvent_ = DocumentText{};
  return std::get<DocumentText>(textEvent_).text;
}

void CDocumentRecorder::CloseSegment() {
  if (!segmentOpen_) return;
  segmentOpen_ = false;
  auto& segment = std::get<DocumentSegment>(segmentEvent_);
  // Cuts off leftovers of a longer earlier run: with three slots and one piece gathered, one
  // remains. It never grows the vector, because each counted piece has its slot.
  segment.source.resize(segmentPieces_, DocumentText{});
  // The consumer may have set a target or the review mark in this buffer the last time it was
  // handed over.
  segment.target.reset();
  segment.review = false;
  consumer_(std::move(segmentEvent_));
}

HRESULT CDocumentRecorder::Property(IProperty*) {
  return S_OK;
}

HRESULT CDocumentRecorder::StartOfInput(IDocumentInformation* information) {
  if (!information) {
    return E_POINTER;
  }
  // A run still open from an interrupted input is dropped here, not handed over. The piece count
  // needs no reset, as NextSegmentPiece zeroes it when a run opens.
  document_ = CBilingualDocument{};
  segmentOpen_ = false;
  inLabelText_ = false;
  finished_ = false;
  if (HRESULT hr = information->get_SourcePath(&document_.sourcePath); Failed(hr)) {
    return hr;
  }
  std::int32_t language = 0;
  if (HRESULT hr = information->get_TargetLanguage(&language); Failed(hr)) {
    return hr;
  }
  if (language != 0) {
    document_.targetLanguage = language;
  }
  return S_OK;
}

HRESULT CDocumentRecorder::EndOfInput() {
  CloseSegment();
  finished_ = true;
  return S_OK;
}

HRESULT CDocumentRecorder::BeginSegment(ISegment*) {
  return S_OK;
}
HRESULT CDocumentRecorder::EndSegment() {
  return S_OK;
}

std::optional<DocumentTagKind> CDocumentRecorder::KindOf(std::u16string_view text, bool isStart, bool isEnd,
                                                         bool isInline) {
  // Packs the flags into three bits, so that each form is exactly one value: start alone is 4,
  // while start and end together give 6 and are refused.
  switch ((isStart ? 4 : 0) | (isEnd ? 2 : 0) | (isInline ? 1 : 0)) {
    case 4: return DocumentTagKind::kStart;
    case 2: return DocumentTagKind::kEnd;
    case 1: return DocumentTagKind::kInline;
    case 0: return DocumentTagKind::kStandalone;
    default:
      // Recording it as one of the four forms would change the tag the
      // writer gets back; better to fail the conversion where it happens.
      TraceF(kOddTagTrace, platform::CodePages::ToUtf8(text).c_str(), isStart ? 1 : 0, isEnd ? 1 : 0,
             isInline ? 1 : 0);
      return std::nullopt;
  }
}

void CDocumentRecorder::TrackLabelText(DocumentTagKind kind, std::u16string_view text) {
  // Only a test whose answer can change the state is asked.
  if (kind == DocumentTagKind::kStart && !inLabelText_) {
    inLabelText_ = markup::IsTextStartTag(text, true, false);
  } else if (kind == DocumentTagKind::kEnd && inLabelText_) {
    inLabelText_ = !markup::IsTextEndTag(text, false, true);
  }
}

HRESULT CDocumentRecorder::Text(IText* text) {
  if (!text) {
    return E_POINTER;
  }
  if (inLabelText_) {
    // Reads straight into the run's next slot. On failure the count steps back, and a run that had
    // only this piece is closed again, so no empty segment comes of it.
    if (HRESULT hr = text->get_Text(&NextSegmentPiece<DocumentText>().text); Failed(hr)) {
      // The text could not be read: the run stays as it was.
      if (--segmentPieces_ == 0) segmentOpen_ = false;
      return hr;
    }
    return S_OK;
  }
  CloseSegment();
  std::u16string& units = TextBuffer();
  if (HRESULT hr = text->get_Text(&units); Failed(hr)) {
    return hr;
  }
  consumer_(std::move(textEvent_));
  return S_OK;
}

HRESULT CDocumentRecorder::Tag(ITag* tag) {
  if (!tag) {
    return E_POINTER;
  }
  // A consumer may have left something else in the buffer it was given.
  if (!std::holds_alternative<DocumentTag>(tagEvent_)) tagEvent_ = DocumentTag{};
  DocumentTag& piece = std::get<DocumentTag>(tagEvent_);
  std::int32_t isStart = 0, isEnd = 0, isInline = 0;
  // The braced list calls all five getters in order before the loop looks at a result; the first
  // failure in that order is returned. The open run is still untouched then.
  for (HRESULT hr : {tag->get_Text(&piece.text), tag->get_Name(&piece.name), tag->get_IsStartTag(&isStart),
                     tag->get_IsEndTag(&isEnd), tag->get_IsInline(&isInline)}) {
    if (Failed(hr)) {
      return hr;
    }
  }
  const std::optional<DocumentTagKind> kind = KindOf(piece.text, isStart != 0, isEnd != 0, isInline != 0);
  if (!kind) return E_INVALIDARG;
  piece.kind = *kind;
  // An inline tag outside label text falls through and is handed over as an ordinary tag event.
  if (piece.kind == DocumentTagKind::kInline && inLabelText_) {
    // Swapped rather than copied: both buffers keep their room for the
    // next tag.
    DocumentTag& inSegment = NextSegmentPiece<DocumentTag>();
    inSegment.kind = piece.kind;
    inSegment.name.swap(piece.name);
    inSegment.text.swap(piece.text);
    return S_OK;
  }
  // The order matters: the segment must reach the consumer before the tag that ended it, and the
  // label state must be updated while `piece` still has its text, which the consumer may move out.
  CloseSegment();
  TrackLabelText(piece.kind, piece.text);
  consumer_(std::move(tagEvent_));
  return S_OK;
}

}  // namespace host
