// Playing a bilingual document into a writer's event sink, as the framework
// does in backward conversion: the events in order, each segment with its
// translation (or its source while it has none).
#pragma once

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

}  // namespace host
