// The document streamer of backward conversion.
#include "host/document/DocumentStreamer.h"

#include "host/FrameworkObjectFactory.h"

namespace host {

using namespace frame;

namespace {

HRESULT SendTag(IEvents* sink, const DocumentTag& tag) {
  ComPtr<ITag> object = NewTag(tag.text, tag.name, tag.kind == DocumentTagKind::kStart,
                               tag.kind == DocumentTagKind::kEnd, tag.kind == DocumentTagKind::kInline);
  return sink->Tag(object.Get());
}

HRESULT SendText(IEvents* sink, const DocumentText& text) {
  return sink->Text(NewText(text.text).Get());
}

HRESULT SendSegment(IEvents* sink, const DocumentSegment& segment, std::int32_t id) {
  if (HRESULT hr = sink->BeginSegment(NewSegment(id).Get()); Failed(hr)) {
    return hr;
  }
  for (const SegmentPiece& piece : segment.target ? *segment.target : segment.source) {
    const HRESULT hr = std::holds_alternative<DocumentText>(piece) ? SendText(sink, std::get<DocumentText>(piece))
                                                                   : SendTag(sink, std::get<DocumentTag>(piece));
    if (Failed(hr)) {
      return hr;
    }
  }
  return sink->EndSegment();
}

}  // namespace

HRESULT StreamDocument(const CBilingualDocument& document, IEvents* sink) {
  if (!sink) {
    return E_POINTER;
  }
  ComPtr<IDocumentInformation> information = NewDocumentInformation();
  information->put_SourcePath(document.sourcePath);
  if (document.targetLanguage) {
    information->put_TargetLanguage(*document.targetLanguage);
  }
  if (HRESULT hr = sink->StartOfInput(information.Get()); Failed(hr)) {
    return hr;
  }
  std::int32_t segmentId = 0;
  for (const DocumentEvent& event : document.events) {
    HRESULT hr = S_OK;
    if (const auto* tag = std::get_if<DocumentTag>(&event)) {
      hr = SendTag(sink, *tag);
    } else if (const auto* text = std::get_if<DocumentText>(&event)) {
      hr = SendText(sink, *text);
    } else {
      hr = SendSegment(sink, std::get<DocumentSegment>(event), ++segmentId);
    }
    if (Failed(hr)) {
      return hr;
    }
  }
  return sink->EndOfInput();
}

}  // namespace host
