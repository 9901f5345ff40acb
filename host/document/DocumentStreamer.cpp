// The document streamer of backward conversion.
#include "host/document/DocumentStreamer.h"

#include "host/FrameworkObjectFactory.h"

namespace host {

using namespace frame;

// The objects only borrow the event's units while the sink reads them (see
// LendTag): the event stays as it is until the call returns.
HRESULT CDocumentEventSender::SendTag(const DocumentTag& tag) {
  LendTag(tagObject_, tag.text, tag.name, tag.kind == DocumentTagKind::kStart, tag.kind == DocumentTagKind::kEnd,
          tag.kind == DocumentTagKind::kInline);
  const HRESULT hr = sink_->Tag(tagObject_.Get());
  EndLoan(tagObject_);
  return hr;
}

HRESULT CDocumentEventSender::SendText(const DocumentText& text) {
  LendText(textObject_, text.text);
  const HRESULT hr = sink_->Text(textObject_.Get());
  EndLoan(textObject_);
  return hr;
}

HRESULT CDocumentEventSender::SendSegment(const DocumentSegment& segment, std::int32_t id) {
  RefillSegment(segmentObject_, id);
  if (HRESULT hr = sink_->BeginSegment(segmentObject_.Get()); Failed(hr)) {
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
