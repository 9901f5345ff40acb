// The document streamer of backward conversion.
#include "host/document/DocumentStreamer.h"

#include "host/FrameworkObjectFactory.h"

namespace host {

using namespace frame;

// Every event goes in an object of its own: the sink may keep what it is
// given.
HRESULT CDocumentEventSender::SendTag(const DocumentTag& tag) {
  return sink_->Tag(NewTag(tag.text, tag.name, tag.kind == DocumentTagKind::kStart, tag.kind == DocumentTagKind::kEnd,
                           tag.kind == DocumentTagKind::kInline)
                        .Get());
}

HRESULT CDocumentEventSender::SendText(const DocumentText& text) {
  return sink_->Text(NewText(text.text).Get());
}

HRESULT CDocumentEventSender::SendSegment(const DocumentSegment& segment, std::int32_t id) {
  if (HRESULT hr = sink_->BeginSegment(NewSegment(id).Get()); Failed(hr)) {
    return hr;
  }
  for (const SegmentPiece& piece : segment.target ? *segment.target : segment.source) {
    const HRESULT hr = std::holds_alternative<DocumentText>(piece) ? SendText(std::get<DocumentText>(piece))
                                                                   : SendTag(std::get<DocumentTag>(piece));
    if (Failed(hr)) {
      return hr;
    }
  }
  return sink_->EndSegment();
}

HRESULT CDocumentEventSender::Start(const CBilingualDocument& header) {
  if (!sink_) {
    return E_POINTER;
  }
  ComPtr<IDocumentInformation> information = NewDocumentInformation();
  information->put_SourcePath(header.sourcePath);
  if (header.targetLanguage) {
    information->put_TargetLanguage(*header.targetLanguage);
  }
  return sink_->StartOfInput(information.Get());
}

HRESULT CDocumentEventSender::Send(const DocumentEvent& event) {
  if (const auto* tag = std::get_if<DocumentTag>(&event)) {
    return SendTag(*tag);
  }
  if (const auto* text = std::get_if<DocumentText>(&event)) {
    return SendText(*text);
  }
  return SendSegment(std::get<DocumentSegment>(event), ++segmentId_);
}

HRESULT CDocumentEventSender::End() {
  return sink_->EndOfInput();
}

HRESULT StreamDocument(const CBilingualDocument& document, IEvents* sink) {
  CDocumentEventSender sender(sink);
  if (HRESULT hr = sender.Start(document); Failed(hr)) {
    return hr;
  }
  for (const DocumentEvent& event : document.events) {
    if (HRESULT hr = sender.Send(event); Failed(hr)) {
      return hr;
    }
  }
  return sender.End();
}

}  // namespace host
