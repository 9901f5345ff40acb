// The reader of the bilingual document: a .vqd file becomes the model
// again. The file is untrusted (users edit it by hand, others send it), so
// it is read strictly: anything that is not well-formed XML of the
// document's shape fails with the file, line and column and what was
// expected there.
#pragma once

#include <functional>
#include <memory>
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

/// Reads a document one event at a time, as its user asks for them: the
/// document is never held whole.
class DocumentEventReader {
 public:
  /// Reads the root element's start tag. Throws CDocumentError.
  DocumentEventReader(std::string_view bytes, const std::string& fileName, XmlLimits limits = {});
  ~DocumentEventReader();
  DocumentEventReader(const DocumentEventReader&) = delete;
  DocumentEventReader& operator=(const DocumentEventReader&) = delete;

  /// The source path and the languages (its events empty).
  const CBilingualDocument& Header() const { return header_; }
  /// The next event, or null after the last. The event and Spans() are
  /// refilled in place by the next call: what the caller moves away is not
  /// reused. Throws CDocumentError as ReadDocument does.
  DocumentEvent* Next();
  /// Where the event Next() returned last stands.
  const EventSpans& Spans() const { return spans_; }

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  CBilingualDocument header_;
  EventSpans spans_;
};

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
