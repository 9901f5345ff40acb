// The reader of the bilingual document: a .vqd file becomes the model
// again. The file is untrusted (users edit it by hand, others send it), so
// it is read strictly: anything that is not well-formed XML of the
// document's shape fails with the file, line and column and what was
// expected there.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/document/CBilingualDocument.h"
#include "host/document/CXmlPullParser.h"

namespace host {

/// Reads a document from the bytes of a .vqd file; `fileName` names it in
/// messages. Throws CDocumentError.
CBilingualDocument ReadDocument(std::string_view bytes, const std::string& fileName, XmlLimits limits = {});

/// Reads the .vqd file at `path`. Throws CDocumentError, also when the file
/// cannot be read.
CBilingualDocument LoadDocument(const std::string& path);

/// Receives one event of a document. The reader refills its events in
/// place: what the consumer does not move away is reused for the next one.
using DocumentEventConsumer = std::function<void(DocumentEvent&&)>;

/// Told, now and then, how many of the document's bytes lie behind the
/// reader: the events made from them have been consumed, and the reader
/// looks at those bytes again only to report a fault.
using DocumentReadProgress = std::function<void(std::size_t bytesRead)>;

/// Reads a document without keeping it: `onHeader` sees the source path and
/// target language (its events empty), then `onEvent` each event in order;
/// `onProgress`, when given, hears of every further mebibyte read.
/// Throws CDocumentError as ReadDocument does, possibly after some events.
void ReadDocumentEvents(std::string_view bytes, const std::string& fileName,
                        const std::function<void(const CBilingualDocument&)>& onHeader,
                        const DocumentEventConsumer& onEvent, XmlLimits limits = {},
                        const DocumentReadProgress& onProgress = {});

/// Receives one event with the byte offset where its element begins in the
/// file (the "<" of its tag, text or segment element).
using PlacedDocumentEventConsumer = std::function<void(DocumentEvent&&, std::size_t offset)>;

/// ReadDocumentEvents, telling each event where it stands in the file: for
/// a host that relates a position in the file (a line and column) to the
/// events, as an editor's cursor does.
void ReadPlacedDocumentEvents(std::string_view bytes, const std::string& fileName,
                              const std::function<void(const CBilingualDocument&)>& onHeader,
                              const PlacedDocumentEventConsumer& onEvent, XmlLimits limits = {});

}  // namespace host
