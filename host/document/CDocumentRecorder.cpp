// Recording the parser's events as a bilingual document.
#include "host/document/CDocumentRecorder.h"

#include <typeinfo>
#include <utility>

#include "frame/Trace.h"
#include "host/CTag.h"
#include "host/CText.h"
#include "host/FrameworkObjectFactory.h"
#include "labels/CLabelPiece.h"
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

CBilingualDocument CDocumentRecorder::TakeDocument() {
  CloseSegment();
  CBilingualDocument document = std::move(document_);
  document_ = CBilingualDocument{};
  inLabelText_ = false;
  return document;
}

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

template <class Write>
inline void CDocumentRecorder::WriteWith(Write&& write) {
  if (writeFailure_) return;
  try {
    write(*writer_);
  } catch (...) {
    writeFailure_ = std::current_exception();
  }
}

void CDocumentRecorder::CloseSegment() {
  if (!segmentOpen_) return;
  segmentOpen_ = false;
  if (writer_) {
    WriteWith([](CDocumentFileWriter& writer) { writer.EndSegmentRecord(); });
    return;
  }
  auto& segment = std::get<DocumentSegment>(segmentEvent_);
  segment.source.resize(segmentPieces_, DocumentText{});
  segment.target.reset();
  consumer_(std::move(segmentEvent_));
}

HRESULT CDocumentRecorder::Property(IProperty*) {
  return S_OK;
}

HRESULT CDocumentRecorder::StartOfInput(IDocumentInformation* information) {
  if (!information) {
    return E_POINTER;
  }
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

namespace {
// Kept out of the way of the events that have one of the four forms.
[[gnu::cold, gnu::noinline]] void TraceOddTag(std::u16string_view text, bool isStart, bool isEnd, bool isInline) {
  TraceF(kOddTagTrace, platform::CodePages::ToUtf8(text).c_str(), isStart ? 1 : 0, isEnd ? 1 : 0, isInline ? 1 : 0);
}
}  // namespace

inline bool CDocumentRecorder::KindOf(std::u16string_view text, bool isStart, bool isEnd, bool isInline,
                                      DocumentTagKind& kind) {
  switch ((isStart ? 4 : 0) | (isEnd ? 2 : 0) | (isInline ? 1 : 0)) {
    case 4: kind = DocumentTagKind::kStart; return true;
    case 2: kind = DocumentTagKind::kEnd; return true;
    case 1: kind = DocumentTagKind::kInline; return true;
    case 0: kind = DocumentTagKind::kStandalone; return true;
    default:
      // Recording it as one of the four forms would change the tag the
      // writer gets back; better to fail the conversion where it happens.
      TraceOddTag(text, isStart, isEnd, isInline);
      return false;
  }
}

// The writer's calls of one event go in one WriteWith: each event passes
// here, and these are inline for it.
inline void CDocumentRecorder::OpenSegmentRecord(CDocumentFileWriter& writer) {
  if (segmentOpen_) return;
  segmentOpen_ = true;
  writer.BeginSegmentRecord();
}

inline void CDocumentRecorder::WriteText(std::u16string_view units) {
  if (inLabelText_) {
    WriteWith([&](CDocumentFileWriter& writer) {
      OpenSegmentRecord(writer);
      writer.AddSegmentText(units);
    });
    return;
  }
  const bool closing = std::exchange(segmentOpen_, false);
  WriteWith([&](CDocumentFileWriter& writer) {
    if (closing) writer.EndSegmentRecord();
    writer.WriteText(units);
  });
}

inline void CDocumentRecorder::WriteTag(DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
  if (kind == DocumentTagKind::kInline && inLabelText_) {
    WriteWith([&](CDocumentFileWriter& writer) {
      OpenSegmentRecord(writer);
      writer.AddSegmentInlineTag(name, text);
    });
    return;
  }
  const bool closing = std::exchange(segmentOpen_, false);
  TrackLabelText(kind, text);
  WriteWith([&](CDocumentFileWriter& writer) {
    if (closing) writer.EndSegmentRecord();
    writer.WriteTag(kind, name, text);
  });
}

inline void CDocumentRecorder::TrackLabelText(DocumentTagKind kind, std::u16string_view text) {
  // Each test searches the whole tag text: one whose answer could not
  // change the state is not asked (the tests have no other effect), and
  // one asked of a text it was asked of lately is answered from memory.
  if (kind == DocumentTagKind::kStart && !inLabelText_) {
    inLabelText_ =
        startAnswers_.Answer(text, [](std::u16string_view tag) { return markup::IsTextStartTag(tag, true, false); });
  } else if (kind == DocumentTagKind::kEnd && inLabelText_) {
    inLabelText_ =
        !endAnswers_.Answer(text, [](std::u16string_view tag) { return markup::IsTextEndTag(tag, false, true); });
  }
}

HRESULT CDocumentRecorder::Text(IText* text) {
  if (!text) {
    return E_POINTER;
  }
  if (const CText* object = writer_ ? AsHostText(*text, hostTextType_) : nullptr) {
    // The host's own text object: its units are read where they are.
    WriteText(object->TextUnits());
    return S_OK;
  }
  if (writer_) {
    std::u16string& units = TextBuffer();
    if (HRESULT hr = text->get_Text(&units); Failed(hr)) return hr;
    WriteText(units);
    return S_OK;
  }
  if (inLabelText_) {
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
  if (const CTag* object = writer_ ? AsHostTag(*tag, hostTagType_) : nullptr) {
    // The host's own tag object, which every parser gets its event objects
    // from: its properties are read where they are, not copied out first.
    DocumentTagKind kind;
    if (!KindOf(object->TextUnits(), object->StartFlag(), object->EndFlag(), object->InlineFlag(), kind))
      return E_INVALIDARG;
    WriteTag(kind, object->NameUnits(), object->TextUnits());
    return S_OK;
  }
  // A consumer may have left something else in the buffer it was given.
  if (!std::holds_alternative<DocumentTag>(tagEvent_)) tagEvent_ = DocumentTag{};
  DocumentTag& piece = std::get<DocumentTag>(tagEvent_);
  std::int32_t isStart = 0, isEnd = 0, isInline = 0;
  for (HRESULT hr : {tag->get_Text(&piece.text), tag->get_Name(&piece.name), tag->get_IsStartTag(&isStart),
                     tag->get_IsEndTag(&isEnd), tag->get_IsInline(&isInline)}) {
    if (Failed(hr)) {
      return hr;
    }
  }
  if (!KindOf(piece.text, isStart != 0, isEnd != 0, isInline != 0, piece.kind)) return E_INVALIDARG;
  if (writer_) {
    WriteTag(piece.kind, piece.name, piece.text);
    return S_OK;
  }
  if (piece.kind == DocumentTagKind::kInline && inLabelText_) {
    DocumentTag& inSegment = NextSegmentPiece<DocumentTag>();
    inSegment.kind = piece.kind;
    inSegment.name = piece.name;
    inSegment.text = piece.text;
    return S_OK;
  }
  CloseSegment();
  TrackLabelText(piece.kind, piece.text);
  consumer_(std::move(tagEvent_));
  return S_OK;
}

}  // namespace host
