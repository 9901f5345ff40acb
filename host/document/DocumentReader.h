// The reader of the bilingual document: a .vqd file becomes the model
// again. The file is untrusted (users edit it by hand, others send it), so
// it is read strictly: anything that is not well-formed XML of the
// document's shape fails with the file, line and column and what was
// expected there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/document/CBilingualDocument.h"
#include "host/document/CXmlPullParser.h"

namespace host {

/// Reads a document from the bytes of a .vqd file; `fileName` names it in
/// messages. Throws CDocumentError.
CBilingualDocument ReadDocument(std::string_view bytes, const std::string& fileName, XmlLimits limits = {});

/// Reads the .vqd file at `path`. Throws CDocumentError, also when the file
/// cannot be read.
CBilingualDocument LoadDocument(const std::string& path);

/// Where one element stands in the file: the byte offsets of its first
/// character (its "<") and of its last (the ">" of its end tag).
struct ElementSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};

/// Where one event of a document stands; of a segment, also the children
/// of its source and target, in order.
struct EventSpans {
  ElementSpan element;
  std::vector<ElementSpan> source;
  std::vector<ElementSpan> target;
};

/// Reads a document as ReadDocument does and records in `spans` where each
/// of its events stands, one entry per event.
CBilingualDocument ReadDocumentWithSpans(std::string_view bytes, const std::string& fileName,
                                         std::vector<EventSpans>& spans, XmlLimits limits = {});

/// Receives one event of a document. The reader refills its events in
/// place: what the consumer does not move away is reused for the next one.
using DocumentEventConsumer = std::function<void(DocumentEvent&&)>;

/// Receives one event of a document with the byte offset of its element,
/// for PositionIn to place it in the file.
using PlacedDocumentEventConsumer = std::function<void(DocumentEvent&&, std::size_t offset)>;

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

/// ReadDocumentEvents, each event handed over with its offset.
void ReadPlacedDocumentEvents(std::string_view bytes, const std::string& fileName,
                              const std::function<void(const CBilingualDocument&)>& onHeader,
                              const PlacedDocumentEventConsumer& onEvent, XmlLimits limits = {},
                              const DocumentReadProgress& onProgress = {});

}  // namespace host
