// Playing a bilingual document into a writer's event sink, as the framework
// does in backward conversion: the events in order, each segment with its
// translation (or its source while it has none).
#pragma once

#include "frame/ComPtr.h"
#include "frame/FilterInterfaces.h"
#include "host/document/CBilingualDocument.h"

namespace host {

/// Sends StartOfInput (document information with SourcePath = the source
/// path and, when the document has one, TargetLanguage), then every event:
/// tags and texts as Tag and Text, a segment as BeginSegment (segments are
/// numbered from 1), its target pieces or, without a target, its source
/// pieces, and EndSegment; then EndOfInput. Stops at the first call that
/// fails and returns its status; S_OK when all succeeded.
frame::HRESULT StreamDocument(const CBilingualDocument& document, frame::IEvents* sink);

/// Sends a document's events one at a time, as a reader produces them: the
/// start (with the source path and target language), each event (a segment
/// as BeginSegment, its target pieces or its source pieces, EndSegment),
/// the end. Each call answers the sink's status.
class CDocumentEventSender {
 public:
  explicit CDocumentEventSender(frame::IEvents* sink) : sink_(sink) {}
  frame::HRESULT Start(const CBilingualDocument& header);
  frame::HRESULT Send(const DocumentEvent& event);
  frame::HRESULT End();

 private:
  frame::HRESULT SendTag(const DocumentTag& tag);
  frame::HRESULT SendText(const DocumentText& text);
  frame::HRESULT SendSegment(const DocumentSegment& segment, std::int32_t id);

  frame::IEvents* sink_;
  std::int32_t segmentId_ = 0;
};

}  // namespace host
