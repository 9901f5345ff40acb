// Recording the parser's events as a bilingual document.
#include "host/document/CDocumentRecorder.h"

#include "frame/Trace.h"
#include "markup/CLabelPiece.h"
#include "markup/TagTests.h"
#include "platform/CodePages.h"

namespace host {

using namespace frame;

namespace {
constexpr const char* kOddTagTrace =
    "Document recorder: refused the tag %s: its flags (start %d, end %d, inline %d) "
    "are none of the four tag forms\n";
}  // namespace

CBilingualDocument CDocumentRecorder::TakeDocument() {
  CBilingualDocument document = std::move(document_);
  document_ = CBilingualDocument{};
  openSegment_.reset();
  inLabelText_ = false;
  return document;
}

void CDocumentRecorder::Append(DocumentEvent event) {
  document_.events.emplace_back(std::move(event));
  HandOverCompleted();
}

void CDocumentRecorder::HandOverCompleted() {
  if (!consumer_) return;
  // An open segment is always the last event and may still grow.
  const std::size_t complete = openSegment_ ? *openSegment_ : document_.events.size();
  for (std::size_t i = 0; i < complete; ++i) consumer_(std::move(document_.events[i]));
  document_.events.erase(document_.events.begin(), document_.events.begin() + static_cast<std::ptrdiff_t>(complete));
  if (openSegment_) openSegment_ = 0;
}

SegmentPieces& CDocumentRecorder::OpenSegment() {
  if (!openSegment_) {
    openSegment_ = document_.events.size();
    document_.events.emplace_back(DocumentSegment{});
  }
  return std::get<DocumentSegment>(document_.events[*openSegment_]).source;
}

HRESULT CDocumentRecorder::Property(IProperty*) {
  return S_OK;
}

HRESULT CDocumentRecorder::StartOfInput(IDocumentInformation* information) {
  if (!information) {
    return E_POINTER;
  }
  document_ = CBilingualDocument{};
  openSegment_.reset();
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
  openSegment_.reset();
  HandOverCompleted();
  finished_ = true;
  return S_OK;
}

HRESULT CDocumentRecorder::BeginSegment(ISegment*) {
  return S_OK;
}
HRESULT CDocumentRecorder::EndSegment() {
  return S_OK;
}

HRESULT CDocumentRecorder::Text(IText* text) {
  if (!text) {
    return E_POINTER;
  }
  DocumentText piece;
  if (HRESULT hr = text->get_Text(&piece.text); Failed(hr)) {
    return hr;
  }
  if (inLabelText_) {
    OpenSegment().emplace_back(std::move(piece));
  } else {
    Append(std::move(piece));
  }
  return S_OK;
}

HRESULT CDocumentRecorder::Tag(ITag* tag) {
  if (!tag) {
    return E_POINTER;
  }
  DocumentTag piece;
  std::int32_t isStart = 0, isEnd = 0, isInline = 0;
  for (HRESULT hr : {tag->get_Text(&piece.text), tag->get_Name(&piece.name), tag->get_IsStartTag(&isStart),
                     tag->get_IsEndTag(&isEnd), tag->get_IsInline(&isInline)}) {
    if (Failed(hr)) {
      return hr;
    }
  }
  const int flags = (isStart != 0 ? 4 : 0) | (isEnd != 0 ? 2 : 0) | (isInline != 0 ? 1 : 0);
  switch (flags) {
    case 4: piece.kind = DocumentTagKind::kStart; break;
    case 2: piece.kind = DocumentTagKind::kEnd; break;
    case 1: piece.kind = DocumentTagKind::kInline; break;
    case 0: piece.kind = DocumentTagKind::kStandalone; break;
    default:
      // Recording it as one of the four forms would change the tag the
      // writer gets back; better to fail the conversion where it happens.
      TraceF(kOddTagTrace, platform::CodePages::ToUtf8(piece.text).c_str(), isStart, isEnd, isInline);
      return E_INVALIDARG;
  }

  if (piece.kind == DocumentTagKind::kInline && inLabelText_) {
    OpenSegment().emplace_back(std::move(piece));
    return S_OK;
  }
  openSegment_.reset();
  if (piece.kind == DocumentTagKind::kStart || piece.kind == DocumentTagKind::kEnd) {
    const markup::CTagLabelPiece label(piece.text, piece.name, isStart != 0, isEnd != 0, isInline != 0);
    if (piece.kind == DocumentTagKind::kStart && markup::IsTextStartTag(label)) {
      inLabelText_ = true;
    } else if (piece.kind == DocumentTagKind::kEnd && markup::IsTextEndTag(label)) {
      inLabelText_ = false;
    }
  }
  Append(std::move(piece));
  return S_OK;
}

}  // namespace host
