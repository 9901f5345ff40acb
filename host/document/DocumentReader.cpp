// The .vqd reader: the document's shape over the strict XML pull parser.
//
//   document (source | source-utf16, target-language?)
//     ( tag (kind, name | name-utf16) [text and c]
//     | text [text and c]
//     | segment ( source [text, inline tag]*, target [text, inline tag]*? ) )*
//
// White space between elements is insignificant; inside tag and text
// elements every character counts.
#include "host/document/DocumentReader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentFormat.h"
#include "platform/FileSystem.h"
#include "platform/LookaheadExecutor.h"

namespace host {

namespace {

std::string Quoted(std::string_view name) {
  return "<" + std::string(name) + ">";
}

int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Four hex digits, one UTF-16 unit.
std::optional<char16_t> ParseUnit(std::u16string_view text) {
  if (text.size() != 4) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (char16_t c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(value);
}

// Units separated by spaces ("0041 0001").
bool ParseUnits(std::u16string_view text, std::u16string& units) {
  units.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(text.find(u' ', i), text.size());
    const auto unit = ParseUnit(text.substr(i, end - i));
    if (!unit) {
      return false;
    }
    units += *unit;
    i = end;
  }
  return true;
}

std::optional<std::int32_t> ParseLanguage(std::u16string_view text) {
  if (text.empty() || text.size() > 10) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// An event or piece refilled in place, so that its buffers are allocated
// once and not for every event of a large document; a consumer that moves
// the event away only takes the buffers with it.
template <typename T, typename Variant>
T& Refill(Variant& slot) {
  if (T* held = std::get_if<T>(&slot)) {
    return *held;
  }
  return slot.template emplace<T>();
}

constexpr std::size_t kProgressStep = std::size_t{1} << 20;

/// The kinds of the root's children, in the order of DocumentEvent's alternatives.
enum class EventKind : unsigned char { kTag, kText, kSegment };
constexpr std::size_t kEventKinds = 3;

/// One event of each kind, refilled for every event read.
class EventSlots {
 public:
  DocumentEvent& Slot(EventKind kind) { return slots_[static_cast<std::size_t>(kind)]; }

 private:
  DocumentEvent slots_[kEventKinds] = {DocumentTag{}, DocumentText{}, DocumentSegment{}};
};

class ShapeReader {
 public:
  ShapeReader(std::string_view bytes, const std::string& fileName, XmlLimits limits)
      : parser_(bytes, fileName, limits), limits_(limits) {}
  /// A reader that goes on with `parser`.
  ShapeReader(CXmlPullParser parser, XmlLimits limits) : parser_(std::move(parser)), limits_(limits) {}

  const CXmlPullParser& Parser() const { return parser_; }

  CBilingualDocument Read() {
    CBilingualDocument document;
    Read(
        document, [&](DocumentEvent&& event) { document.events.push_back(std::move(event)); }, nullptr);
    return document;
  }

  /// Reads the document, handing each event to `onEvent` as it is read;
  /// `onHeader`, when given, sees the root's attributes (in `header`) first.
  void Read(CBilingualDocument& header, const DocumentEventConsumer& onEvent,
            const std::function<void(const CBilingualDocument&)>& onHeader,
            const DocumentReadProgress& onProgress = {}) {
    ReadHeader(header);
    if (onHeader) onHeader(header);
    std::size_t reported = 0;
    EventSlots slots;
    ReadEventsUntil(std::numeric_limits<std::size_t>::max(), slots,
                    [&](DocumentEvent& event, EventKind, std::size_t eventStart) {
                      onEvent(std::move(event));
                      if (onProgress && eventStart - reported >= kProgressStep) {
                        reported = eventStart;
                        onProgress(eventStart);
                      }
                    });
  }

  /// Reads the root element's start tag, its attributes into `header`.
  void ReadHeader(CBilingualDocument& header) {
    const XmlToken& root = parser_.Next();
    ExpectElement(root, format::kDocumentElement, "the root element");
    ReadDocumentAttributes(root, header);
  }

  /// Where a run of the root's children ended: the offset where the next
  /// one begins, or the end of the document.
  struct RunEnd {
    std::size_t next = 0;
    bool documentEnded = false;
  };

  /// Reads the root's children, each into `slots.Slot(kind)` and then handed
  /// with its kind and offset to `onEvent(event, kind, offset)`, until the
  /// next one would begin at `end` or later, or the root ends (then up to
  /// the end of the file, which may hold nothing else).
  template <class Slots, class OnEvent>
  RunEnd ReadEventsUntil(std::size_t end, Slots& slots, OnEvent&& onEvent) {
    for (;;) {
      const std::size_t at = parser_.SkipToElement();
      if (at >= end) return {at, false};
      if (std::optional<EventKind> kind = ReadWrittenEvent(at, slots)) {
        onEvent(slots.Slot(*kind), *kind, at);
        continue;
      }
      const XmlToken& token = NextElementOrEnd(format::kDocumentElement);
      if (token.kind == XmlTokenKind::kEndElement) {
        parser_.Next();  // the end of the document: the parser refuses anything else after the root
        return {0, true};
      }
      const std::size_t eventStart = token.offset;  // the token is refilled as the event is read
      const std::string_view name = ElementName(token, "<tag>, <text> or <segment>");
      EventKind kind;
      if (name == format::kTagElement) {
        kind = EventKind::kTag;
        ReadTag(token, Refill<DocumentTag>(slots.Slot(kind)));
      } else if (name == format::kTextElement) {
        kind = EventKind::kText;
        ReadText(token, Refill<DocumentText>(slots.Slot(kind)));
      } else if (name == format::kSegmentElement) {
        kind = EventKind::kSegment;
        ReadSegment(token, Refill<DocumentSegment>(slots.Slot(kind)));
      } else {
        Unexpected(token, "<tag>, <text> or <segment>");
      }
      onEvent(slots.Slot(kind), kind, eventStart);
    }
  }

 private:
  [[noreturn]] void Unexpected(const XmlToken& token, const std::string& expected) {
    std::string found;
    switch (token.kind) {
      case XmlTokenKind::kStartElement:
        found = Quoted(token.qualifiedName);
        if (token.namespaceUri != format::kNamespace) {
          found += token.namespaceUri.empty() ? " in no namespace"
                                              : " in the namespace \"" + std::string(token.namespaceUri) + "\"";
        }
        break;
      case XmlTokenKind::kEndElement: found = "</" + std::string(token.qualifiedName) + ">"; break;
      case XmlTokenKind::kText: found = "text"; break;
      case XmlTokenKind::kEndOfDocument: found = "the end of the file"; break;
    }
    parser_.Fail(token.offset, "expected " + expected + ", found " + found);
  }

  // The local name of a start element of the document's namespace.
  std::string_view ElementName(const XmlToken& token, const char* expected) {
    if (token.kind != XmlTokenKind::kStartElement || token.namespaceUri != format::kNamespace) {
      Unexpected(token, expected);
    }
    return token.localName;
  }

  void ExpectElement(const XmlToken& token, std::string_view name, const char* what) {
    if (token.kind != XmlTokenKind::kStartElement || token.namespaceUri != format::kNamespace ||
        token.localName != name) {
      Unexpected(token, Quoted(name) + " as " + what);
    }
  }

  // The next start or end element of an element that holds only elements;
  // white space between them does not count.
  const XmlToken& NextElementOrEnd(std::string_view parent) {
    for (;;) {
      const XmlToken& token = parser_.NextAfterWhitespace();
      if (token.kind != XmlTokenKind::kText) {
        return token;
      }
      if (!token.IsWhitespace()) {
        parser_.Fail(token.significantOffset, "unexpected text in " + Quoted(parent) + ": it holds only elements");
      }
    }
  }

  [[noreturn]] void UnexpectedAttribute(std::string_view element, const XmlAttribute& attribute) {
    parser_.Fail(attribute.offset,
                 "unexpected attribute \"" + std::string(attribute.qualifiedName) + "\" on " + Quoted(element));
  }

  void ExpectNoAttributes(const XmlToken& token) {
    if (!token.attributes.empty()) {
      UnexpectedAttribute(token.localName, token.attributes.front());
    }
  }

  // A value given readable and maybe exact (`name` and `name-utf16`).
  struct TwoFormValue {
    const XmlAttribute* readable = nullptr;
    const XmlAttribute* exact = nullptr;
  };

  static bool TakeTwoForm(const XmlAttribute& attribute, std::string_view name, TwoFormValue& value) {
    if (!attribute.namespaceUri.empty() || !attribute.localName.starts_with(name)) {
      return false;
    }
    const std::string_view rest = attribute.localName.substr(name.size());
    if (rest.empty()) {
      value.readable = &attribute;
      return true;
    }
    if (rest == format::kUnitsSuffix) {
      value.exact = &attribute;
      return true;
    }
    return false;
  }

  void TwoFormResult(const XmlToken& token, std::string_view name, const TwoFormValue& value, std::u16string& out) {
    if (value.exact) {
      if (!ParseUnits(value.exact->value, out)) {
        parser_.Fail(value.exact->offset, "\"" + std::string(value.exact->qualifiedName) +
                                              "\" must be UTF-16 units of four hex digits separated by spaces");
      }
      return;
    }
    if (!value.readable) {
      parser_.Fail(token.offset, Quoted(token.localName) + " lacks its \"" + std::string(name) + "\" attribute");
    }
    out.assign(value.readable->value);
  }

  void ReadDocumentAttributes(const XmlToken& root, CBilingualDocument& document) {
    TwoFormValue source;
    for (const XmlAttribute& attribute : root.attributes) {
      if (TakeTwoForm(attribute, format::kSourceAttribute, source)) {
        continue;
      }
      if (attribute.namespaceUri.empty() && attribute.localName == format::kTargetLanguageAttribute) {
        document.targetLanguage = ParseLanguage(attribute.value);
        if (!document.targetLanguage) {
          parser_.Fail(attribute.offset, "\"target-language\" must be a language identifier in decimal");
        }
        continue;
      }
      UnexpectedAttribute(format::kDocumentElement, attribute);
    }
    TwoFormResult(root, format::kSourceAttribute, source, document.sourcePath);
  }

  // Text with <c u="XXXX"/> units, up to the end of the element.
  void ReadContent(std::u16string& content) {
    content.clear();
    for (;;) {
      const XmlToken& token = parser_.Next();
      if (token.kind == XmlTokenKind::kEndElement) {
        return;
      }
      if (token.kind == XmlTokenKind::kText) {
        content += token.text;
      } else {
        if (ElementName(token, "text or <c>") != format::kUnitElement) {
          Unexpected(token, "text or <c>");
        }
        content += ReadUnit(token);
      }
      if (content.size() > limits_.maxTextUnits) {
        parser_.Fail(token.offset, "a text longer than " + std::to_string(limits_.maxTextUnits) + " characters");
      }
    }
  }

  char16_t ReadUnit(const XmlToken& token) {
    std::optional<char16_t> unit;
    const std::size_t offset = token.offset;
    for (const XmlAttribute& attribute : token.attributes) {
      if (!attribute.namespaceUri.empty() || attribute.localName != format::kUnitAttribute) {
        UnexpectedAttribute(format::kUnitElement, attribute);
      }
      unit = ParseUnit(attribute.value);
      if (!unit) {
        parser_.Fail(attribute.offset, "\"u\" must be one UTF-16 unit in four hex digits");
      }
    }
    if (!unit) {
      parser_.Fail(offset, "<c> lacks its \"u\" attribute");
    }
    const XmlToken& end = parser_.Next();
    if (end.kind != XmlTokenKind::kEndElement) {
      parser_.Fail(end.offset, "<c> must be empty");
    }
    return *unit;
  }

  void ReadTag(const XmlToken& token, DocumentTag& tag) {
    std::optional<DocumentTagKind> kind;
    TwoFormValue name;
    for (const XmlAttribute& attribute : token.attributes) {
      if (TakeTwoForm(attribute, format::kNameAttribute, name)) {
        continue;
      }
      if (attribute.namespaceUri.empty() && attribute.localName == format::kKindAttribute) {
        kind = TagKindFromValue(attribute.value);
        if (!kind) {
          parser_.Fail(attribute.offset, "\"kind\" must be \"start\", \"end\", \"standalone\" or \"inline\"");
        }
        continue;
      }
      UnexpectedAttribute(format::kTagElement, attribute);
    }
    if (!kind) {
      parser_.Fail(token.offset, "<tag> lacks its \"kind\" attribute");
    }
    tag.kind = *kind;
    TwoFormResult(token, format::kNameAttribute, name, tag.name);
    ReadContent(tag.text);
  }

  static std::optional<DocumentTagKind> TagKindFromValue(std::u16string_view value) {
    char word[16];
    if (value.size() > sizeof word) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      word[i] = value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
    }
    return TagKindFromName(std::string_view(word, value.size()));
  }

  void ReadText(const XmlToken& token, DocumentText& text) {
    ExpectNoAttributes(token);
    ReadContent(text.text);
  }

  // Refills `pieces` in place: a piece keeps its buffers when the piece
  // before it in the last segment was of the same kind.
  void ReadPieces(std::string_view element, SegmentPieces& pieces) {
    std::size_t count = 0;
    for (;;) {
      const XmlToken& token = NextElementOrEnd(element);
      if (token.kind == XmlTokenKind::kEndElement) {
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(count), pieces.end());
        return;
      }
      if (count == pieces.size()) {
        pieces.emplace_back();
      }
      SegmentPiece& piece = pieces[count++];
      const std::string_view name = ElementName(token, "<text> or an inline <tag>");
      if (name == format::kTextElement) {
        ReadText(token, Refill<DocumentText>(piece));
      } else if (name == format::kTagElement) {
        const std::size_t offset = token.offset;
        DocumentTag& tag = Refill<DocumentTag>(piece);
        ReadTag(token, tag);
        if (tag.kind != DocumentTagKind::kInline) {
          parser_.Fail(offset, "a segment holds only text and inline tags; this tag is \"" +
                                   std::string(TagKindName(tag.kind)) + "\"");
        }
      } else {
        Unexpected(token, "<text> or an inline <tag>");
      }
    }
  }

  void ReadSegment(const XmlToken& token, DocumentSegment& segment) {
    ExpectNoAttributes(token);
    const XmlToken& source = NextElementOrEnd(format::kSegmentElement);
    ExpectElement(source, format::kSourceElement, "the first child of <segment>");
    ExpectNoAttributes(source);
    ReadPieces(format::kSourceElement, segment.source);
    const XmlToken& next = NextElementOrEnd(format::kSegmentElement);
    if (next.kind == XmlTokenKind::kEndElement) {
      if (segment.target) {
        spareTarget_ = std::move(*segment.target);
        segment.target.reset();
      }
      return;
    }
    if (ElementName(next, "<target> or </segment>") != format::kTargetElement) {
      Unexpected(next, "<target> or </segment>");
    }
    ExpectNoAttributes(next);
    if (!segment.target) {
      segment.target.emplace(std::move(spareTarget_));
    }
    ReadPieces(format::kTargetElement, *segment.target);
    const XmlToken& end = NextElementOrEnd(format::kSegmentElement);
    if (end.kind != XmlTokenKind::kEndElement) {
      Unexpected(end, "</segment>");
    }
  }

  // The written form: an event exactly as the writer writes it, read from
  // the bytes at once instead of token by token. It takes elements in the
  // document's namespace without prefix, attributes in the writer's order
  // and quotes, no white space inside a segment and texts as the parser's
  // decoders take them; anything else it leaves to the reading above,
  // which starts over at the same place and reads the same events from
  // every form it takes, or finds the fault.
  template <class Slots>
  std::optional<EventKind> ReadWrittenEvent(std::size_t at, Slots& slots) {
    if (!writtenFormFits_ || !parser_.BetweenChildrenOfRoot() || parser_.DefaultNamespaceUri() != format::kNamespace) {
      return std::nullopt;
    }
    const std::string_view bytes = parser_.Bytes();
    std::size_t p = at;
    std::optional<EventKind> kind;
    if (StartsWith(bytes, p, "<tag ")) {
      if (ReadWrittenTag(p, Refill<DocumentTag>(slots.Slot(EventKind::kTag)), false)) kind = EventKind::kTag;
    } else if (StartsWith(bytes, p, "<text>")) {
      if (ReadWrittenText(p, Refill<DocumentText>(slots.Slot(EventKind::kText)).text)) kind = EventKind::kText;
    } else if (Take(bytes, p, "<segment><source>")) {
      if (ReadWrittenSegment(p, Refill<DocumentSegment>(slots.Slot(EventKind::kSegment)))) kind = EventKind::kSegment;
    }
    if (kind) parser_.SkipReadElements(p);
    return kind;
  }

  static bool StartsWith(std::string_view bytes, std::size_t p, std::string_view text) {
    return bytes.size() - p >= text.size() && std::memcmp(bytes.data() + p, text.data(), text.size()) == 0;
  }
  static bool Take(std::string_view bytes, std::size_t& p, std::string_view text) {
    if (!StartsWith(bytes, p, text)) return false;
    p += text.size();
    return true;
  }

  // Content up to its end tag, with <c u="XXXX"/> units: `p` on the end tag.
  bool ReadWrittenContent(std::size_t& p, std::u16string& content) {
    const std::string_view bytes = parser_.Bytes();
    content.clear();
    for (;;) {
      if (!parser_.DecodePlainContent(p, content, limits_.maxTextUnits)) return false;
      if (!Take(bytes, p, "<c u=\"")) return true;
      if (bytes.size() - p < 7 || std::memcmp(bytes.data() + p + 4, "\"/>", 3) != 0) return false;
      unsigned unit = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const int digit = HexDigit(static_cast<unsigned char>(bytes[p + i]));
        if (digit < 0) return false;
        unit = unit * 16 + static_cast<unsigned>(digit);
      }
      p += 7;
      content += static_cast<char16_t>(unit);
      if (content.size() > limits_.maxTextUnits) return false;
    }
  }

  bool ReadWrittenText(std::size_t& p, std::u16string& text) {
    p += 6;  // "<text>"
    return ReadWrittenContent(p, text) && Take(parser_.Bytes(), p, "</text>");
  }

  bool ReadWrittenTag(std::size_t& p, DocumentTag& tag, bool inlineOnly) {
    const std::string_view bytes = parser_.Bytes();
    if (!Take(bytes, p, "<tag kind=\"")) return false;
    if (Take(bytes, p, "inline\"")) {
      tag.kind = DocumentTagKind::kInline;
    } else if (inlineOnly) {
      return false;
    } else if (Take(bytes, p, "start\"")) {
      tag.kind = DocumentTagKind::kStart;
    } else if (Take(bytes, p, "end\"")) {
      tag.kind = DocumentTagKind::kEnd;
    } else if (Take(bytes, p, "standalone\"")) {
      tag.kind = DocumentTagKind::kStandalone;
    } else {
      return false;
    }
    if (!Take(bytes, p, " name=\"")) return false;
    tag.name.clear();
    return parser_.DecodePlainValue(p, tag.name, limits_.maxTextUnits) && Take(bytes, p, ">") &&
           ReadWrittenContent(p, tag.text) && Take(bytes, p, "</tag>");
  }

  // Pieces up to the end tag of their element: `p` on it.
  bool ReadWrittenPieces(std::size_t& p, SegmentPieces& pieces) {
    const std::string_view bytes = parser_.Bytes();
    std::size_t count = 0;
    for (;;) {
      const bool text = StartsWith(bytes, p, "<text>");
      if (!text && !StartsWith(bytes, p, "<tag ")) break;
      if (count == pieces.size()) pieces.emplace_back();
      SegmentPiece& piece = pieces[count++];
      if (text ? !ReadWrittenText(p, Refill<DocumentText>(piece).text)
               : !ReadWrittenTag(p, Refill<DocumentTag>(piece), true)) {
        return false;
      }
    }
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(count), pieces.end());
    return true;
  }

  bool ReadWrittenSegment(std::size_t& p, DocumentSegment& segment) {
    const std::string_view bytes = parser_.Bytes();
    if (!ReadWrittenPieces(p, segment.source) || !Take(bytes, p, "</source>")) return false;
    if (Take(bytes, p, "</segment>")) {
      if (segment.target) {
        spareTarget_ = std::move(*segment.target);
        segment.target.reset();
      }
      return true;
    }
    if (!Take(bytes, p, "<target>")) return false;
    if (!segment.target) segment.target.emplace(std::move(spareTarget_));
    return ReadWrittenPieces(p, *segment.target) && Take(bytes, p, "</target></segment>");
  }

  // Whether the written form keeps to the limits: its deepest element (<c>
  // in a piece of a segment) is the fifth, its longest name "segment" and
  // its tags have at most two attributes. The texts are measured as read.
  static bool WrittenFormFits(const XmlLimits& limits) {
    return limits.maxDepth >= 5 && limits.maxNameBytes >= format::kSegmentElement.size() && limits.maxAttributes >= 2;
  }

  CXmlPullParser parser_;
  XmlLimits limits_;
  bool writtenFormFits_ = WrittenFormFits(limits_);
  // The target pieces of the last translated segment, kept for the next one.
  SegmentPieces spareTarget_;
};

}  // namespace

CBilingualDocument ReadDocument(std::string_view bytes, const std::string& fileName, XmlLimits limits) {
  return ShapeReader(bytes, fileName, limits).Read();
}

namespace {

// A large document is read in chunks on worker threads. A chunk is a range
// of bytes; its worker reads the events that begin in it, starting from its
// first line that begins with '<' (where the writer starts every event) as
// if the document stood there between two children of the root. The
// caller's thread takes the chunks in order and checks that guess: a chunk
// counts only if the chunk before it ended exactly where it began. One that
// began elsewhere (inside an event that spans lines, or a comment), has no
// such line, or failed, is read again on the caller's thread from where the
// chunk before ended, so the events, their order and any fault are exactly
// those of one reading from the start. No worker looks beyond its chunk for
// a line, so a document of few, long lines costs no more than one reading.
constexpr std::size_t kChunksFrom = std::size_t{1} << 20;
// Small chunks: what the workers hold ahead of the caller adds to the peak
// memory of a merge (8 of 256 KiB took 11 MB more than 8 of 64 KiB, and
// read no faster). Their events are refilled chunk after chunk (see
// ChunkEvents), so that each chunk ahead costs its buffers once: 16 ahead
// halved the caller's waits of 8 (20 to 10 ms in a merge of 35 MB) for
// half a megabyte.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
constexpr std::size_t kChunksAhead = 16;

// The events of a chunk, by kind and in order. Their buffers are refilled
// chunk after chunk: a chunk's events are read into the slots that the
// events of a chunk consumed before held, so that a document is read
// without an allocation for every event, and what the workers hold ahead
// of the consumer is allocated once.
class ChunkEvents {
 public:
  /// The slot of the next event of `kind`, refilled by the reader.
  DocumentEvent& Slot(EventKind kind) {
    std::vector<DocumentEvent>& slots = slots_[static_cast<std::size_t>(kind)];
    const std::size_t used = used_[static_cast<std::size_t>(kind)];
    if (used == slots.size()) slots.push_back(EmptyEvent(kind));
    return slots[used];
  }
  /// Keeps the event just read into the slot of `kind`.
  void Keep(EventKind kind) {
    const std::size_t k = static_cast<std::size_t>(kind);
    order_.push_back(Kept{kind, used_[k]++});
  }
  /// Hands the kept events to `onEvent` in order. The consumer's thread
  /// reads what a worker has just written, from that worker's cache: the
  /// events a few ahead are fetched while it is busy with the one at hand,
  /// the event first, then its buffers once it is there to point at them.
  void Consume(const DocumentEventConsumer& onEvent) {
    const std::size_t count = order_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kFetchEventAhead < count) FetchEvent(At(i + kFetchEventAhead));
      if (i + kFetchBuffersAhead < count) FetchBuffers(At(i + kFetchBuffersAhead));
      if (i + kFetchPiecesAhead < count) FetchPieces(At(i + kFetchPiecesAhead));
      onEvent(std::move(At(i)));
    }
  }
  /// Forgets the kept events; their slots stay for the next chunk.
  void Clear() {
    order_.clear();
    std::fill(std::begin(used_), std::end(used_), 0);
  }

 private:
  static DocumentEvent EmptyEvent(EventKind kind) {
    switch (kind) {
      case EventKind::kTag: return DocumentTag{};
      case EventKind::kText: return DocumentText{};
      default: return DocumentSegment{};
    }
  }
  struct Kept {
    EventKind kind;
    std::size_t slot;
  };
  DocumentEvent& At(std::size_t i) { return slots_[static_cast<std::size_t>(order_[i].kind)][order_[i].slot]; }

  static constexpr std::size_t kFetchEventAhead = 8;
  static constexpr std::size_t kFetchBuffersAhead = 4;
  static constexpr std::size_t kFetchPiecesAhead = 2;
  static void Fetch(const void* at, std::size_t bytes) {
    const char* const from = static_cast<const char*>(at);
    for (std::size_t line = 0; line < bytes; line += 64) __builtin_prefetch(from + line);
  }
  static void Fetch(const std::u16string& text) {
    Fetch(text.data(), std::min<std::size_t>(text.size() * sizeof(char16_t), 256));
  }
  static void FetchEvent(const DocumentEvent& event) { Fetch(&event, sizeof event); }
  static void FetchBuffers(const DocumentEvent& event) {
    if (const auto* tag = std::get_if<DocumentTag>(&event)) {
      Fetch(tag->name);
      Fetch(tag->text);
    } else if (const auto* text = std::get_if<DocumentText>(&event)) {
      Fetch(text->text);
    } else {
      const auto& segment = std::get<DocumentSegment>(event);
      const SegmentPieces& pieces = segment.target ? *segment.target : segment.source;
      Fetch(pieces.data(), std::min<std::size_t>(pieces.size() * sizeof(SegmentPiece), 1024));
    }
  }
  // Of a segment, the buffers of the pieces a writer is sent (see StreamDocument).
  static void FetchPieces(const DocumentEvent& event) {
    const auto* segment = std::get_if<DocumentSegment>(&event);
    if (!segment) return;
    for (const SegmentPiece& piece : segment->target ? *segment->target : segment->source) {
      if (const auto* text = std::get_if<DocumentText>(&piece)) {
        Fetch(text->text);
      } else {
        Fetch(std::get<DocumentTag>(piece).name);
        Fetch(std::get<DocumentTag>(piece).text);
      }
    }
  }

  std::vector<DocumentEvent> slots_[kEventKinds];
  std::size_t used_[kEventKinds] = {};
  std::vector<Kept> order_;
};

// The chunks' events that the consumer is done with, for the next chunks.
class ChunkEventsPool {
 public:
  std::unique_ptr<ChunkEvents> Take() {
    {
      const std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<ChunkEvents> events = std::move(free_.back());
        free_.pop_back();
        return events;
      }
    }
    return std::make_unique<ChunkEvents>();
  }
  void Give(std::unique_ptr<ChunkEvents> events) {
    events->Clear();
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(events));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<ChunkEvents>> free_;
};

struct Chunk {
  std::size_t begin = 0;  ///< where its reading began
  std::unique_ptr<ChunkEvents> events;
  ShapeReader::RunEnd end;
  bool failed = false;
};

void ReadInChunks(const ShapeReader& reader, std::string_view bytes, XmlLimits limits, std::size_t workers,
                  const DocumentEventConsumer& onEvent, const DocumentReadProgress& onProgress) {
  constexpr std::size_t kNowhere = std::numeric_limits<std::size_t>::max();
  const std::size_t base = reader.Parser().Offset();
  const std::size_t chunks = (bytes.size() - base) / kChunkBytes + 1;
  // Chunk k holds the events that begin in [start(k), start(k + 1)): its
  // reading stops at the first event that begins at start(k + 1) or later.
  auto start = [&](std::size_t k) { return k >= chunks ? kNowhere : base + k * kChunkBytes; };
  // Where the reading of chunk k begins: its first line that starts with
  // '<', looked for in the chunk alone (so that no worker looks further
  // than its own chunk, however long the document's lines are). Found by
  // the chunk's own worker, so that the caller's thread never waits for a
  // look at the whole document.
  auto begin = [&](std::size_t k) {
    if (k == 0) return base;
    const std::size_t from = start(k) - 1;  // the line end before its first byte counts
    const std::size_t line = bytes.substr(0, std::min(bytes.size(), start(k + 1))).find("\n<", from);
    return line == std::string_view::npos ? kNowhere : line + 1;
  };

  std::vector<Chunk> results(chunks);
  ChunkEventsPool pool;  // outlives the workers
  platform::LookaheadExecutor executor(chunks, kChunksAhead, workers, [&](std::size_t k) {
    Chunk& chunk = results[k];
    chunk.begin = begin(k);
    if (chunk.begin == kNowhere) return;  // no line begins in it: read on from the chunk before
    chunk.events = pool.Take();
    try {
      ShapeReader ahead(reader.Parser().ResumedAt(chunk.begin), limits);
      ChunkEvents& events = *chunk.events;
      chunk.end = ahead.ReadEventsUntil(start(k + 1), events,
                                        [&](DocumentEvent&, EventKind kind, std::size_t) { events.Keep(kind); });
    } catch (...) {
      chunk.failed = true;  // perhaps only for beginning in the wrong place
    }
  });

  std::size_t at = base;
  std::size_t reported = 0;
  EventSlots slots;  // for the chunks read again here
  for (std::size_t k = 0; k < chunks; ++k) {
    executor.Wait(k);
    Chunk& chunk = results[k];
    ShapeReader::RunEnd end;
    if (at == chunk.begin && !chunk.failed) {
      chunk.events->Consume(onEvent);
      end = chunk.end;
    } else {
      ShapeReader again(reader.Parser().ResumedAt(at), limits);
      end = again.ReadEventsUntil(start(k + 1), slots,
                                  [&](DocumentEvent& event, EventKind, std::size_t) { onEvent(std::move(event)); });
    }
    if (chunk.events) pool.Give(std::move(chunk.events));
    if (end.documentEnded) return;
    at = end.next;
    if (onProgress && at - reported >= kProgressStep) {
      reported = at;
      onProgress(at);
    }
  }
}

}  // namespace

void ReadDocumentEvents(std::string_view bytes, const std::string& fileName,
                        const std::function<void(const CBilingualDocument&)>& onHeader,
                        const DocumentEventConsumer& onEvent, XmlLimits limits,
                        const DocumentReadProgress& onProgress) {
  CBilingualDocument header;
  const std::size_t workers = bytes.size() >= kChunksFrom ? platform::LookaheadExecutor::DefaultWorkers() : 0;
  if (workers == 0) {
    ShapeReader(bytes, fileName, limits).Read(header, onEvent, onHeader, onProgress);
    return;
  }
  ShapeReader reader(bytes, fileName, limits);
  reader.ReadHeader(header);
  if (onHeader) onHeader(header);
  if (!reader.Parser().BetweenChildrenOfRoot()) {
    // A root without children (<document/>): nothing to share out.
    EventSlots slots;
    reader.ReadEventsUntil(std::numeric_limits<std::size_t>::max(), slots,
                           [&](DocumentEvent& event, EventKind, std::size_t) { onEvent(std::move(event)); });
    return;
  }
  ReadInChunks(reader, bytes, limits, workers, onEvent, onProgress);
}

CBilingualDocument LoadDocument(const std::string& path) {
  const auto bytes = platform::MapWholeFile(path);
  if (!bytes) {
    throw CDocumentError::ForLastError(path, "read the document");
  }
  const std::span<const std::uint8_t> view = bytes->View();
  return ReadDocument(std::string_view(reinterpret_cast<const char*>(view.data()), view.size()), path);
}

}  // namespace host
