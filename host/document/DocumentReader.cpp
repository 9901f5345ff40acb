// The .vqd reader: the document's shape over the strict XML pull parser.
//
//   document (source | source-utf16, source-language?, target-language?)
//     ( tag (kind, name | name-utf16) [text and c]
//     | text [text and c]
//     | segment (review?) ( source [text, inline tag]*, target [text, inline tag]*? ) )*
//
// White space between elements is insignificant; inside tag and text
// elements every character counts.
#include "host/document/DocumentReader.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentBytes.h"
#include "host/document/DocumentFormat.h"
#include "platform/FileSystem.h"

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

// A language identifier is 16 bits wide; a larger number would be cut to
// another language by whoever narrows it, so it is refused here, as
// --language refuses it.
std::optional<std::int32_t> ParseLanguage(std::u16string_view text, std::int32_t least) {
  if (text.empty() || text.size() > 5) {
    return std::nullopt;
  }
  std::int32_t value = 0;
  for (char16_t c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  if (value < least || value > 0xFFFF) {
    return std::nullopt;
  }
  return value;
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

class ShapeReader {
 public:
  ShapeReader(std::string_view bytes, const std::string& fileName, XmlLimits limits)
      : parser_(bytes, fileName, limits), limits_(limits) {}

  /// The spans of each event read go to `spans` from now on, replacing
  /// those of the event before.
  void RecordSpans(EventSpans& spans) { spans_ = &spans; }

  CBilingualDocument Read() {
    CBilingualDocument document;
    Read(
        document, [&](DocumentEvent&& event, std::size_t) { document.events.push_back(std::move(event)); }, nullptr);
    return document;
  }

  /// Reads the document, handing each event to `onEvent` as it is read;
  /// `onHeader`, when given, sees the root's attributes (in `header`) first.
  void Read(CBilingualDocument& header, const PlacedDocumentEventConsumer& onEvent,
            const std::function<void(const CBilingualDocument&)>& onHeader,
            const DocumentReadProgress& onProgress = {}) {
    ReadHeader(header);
    if (onHeader) onHeader(header);
    std::size_t reported = 0, eventStart = 0;
    while (DocumentEvent* event = NextEvent(eventStart)) {
      onEvent(std::move(*event), eventStart);
      if (onProgress && eventStart - reported >= kProgressStep) {
        reported = eventStart;
        onProgress(eventStart);
      }
    }
  }

  /// Reads the root element's start tag into `header`.
  void ReadHeader(CBilingualDocument& header) {
    const XmlToken& root = parser_.Next();
    ExpectElement(root, format::kDocumentElement, "the root element");
    ReadDocumentAttributes(root, header);
  }

  /// The next event, refilled by the call after, and the offset of its
  /// element in `eventStart`; null after the last.
  DocumentEvent* NextEvent(std::size_t& eventStart) {
    const XmlToken& token = NextElementOrEnd(format::kDocumentElement);
    if (token.kind == XmlTokenKind::kEndElement) {
      parser_.Next();  // the end of the document: the parser refuses anything else after the root
      return nullptr;
    }
    eventStart = token.offset;  // the token is refilled as the event is read
    const std::string_view name = ElementName(token, "<tag>, <text> or <segment>");
    if (spans_) {
      spans_->element = {eventStart, 0};
      spans_->source.clear();
      spans_->target.clear();
    }
    DocumentEvent* event;
    if (name == format::kTagElement) {
      ReadTag(token, Refill<DocumentTag>(tag_));
      event = &tag_;
    } else if (name == format::kTextElement) {
      ReadText(token, Refill<DocumentText>(text_));
      event = &text_;
    } else if (name == format::kSegmentElement) {
      ReadSegment(token, Refill<DocumentSegment>(segment_));
      event = &segment_;
    } else {
      Unexpected(token, "<tag>, <text> or <segment>");
    }
    if (spans_) spans_->element.last = parser_.Offset() - 1;
    return event;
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

  // Editors and translation tools add attributes and elements of their own
  // namespaces (xml:lang, xml:space, notes of a review); they say nothing
  // the document needs and are passed over. Names in no namespace, or in
  // the document's own, are the document's and stay checked.
  static bool Foreign(std::string_view namespaceUri) {
    return !namespaceUri.empty() && namespaceUri != format::kNamespace;
  }

  static bool Foreign(const XmlToken& token) {
    return token.kind == XmlTokenKind::kStartElement && Foreign(token.namespaceUri);
  }

  // Passes over the element whose start token was just read, and everything in it.
  void SkipElement() {
    for (std::size_t depth = 1; depth > 0;) {
      const XmlToken& token = parser_.Next();
      if (token.kind == XmlTokenKind::kStartElement) {
        ++depth;
      } else if (token.kind == XmlTokenKind::kEndElement) {
        --depth;
      }
    }
  }

  // The next start or end element of an element that holds only elements;
  // white space between them does not count.
  const XmlToken& NextElementOrEnd(std::string_view parent) {
    for (;;) {
      const XmlToken& token = parser_.NextAfterWhitespace();
      if (Foreign(token)) {
        SkipElement();
        continue;
      }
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
    for (const XmlAttribute& attribute : token.attributes) {
      if (!Foreign(attribute.namespaceUri)) {
        UnexpectedAttribute(token.localName, attribute);
      }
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

  // A language attribute of the root, when `attribute` is the one named
  // `name`: from `least` (the neutral language 0 is a source's, never a
  // target's) to 65535.
  bool ReadLanguage(const XmlAttribute& attribute, std::string_view name, std::int32_t least,
                    std::optional<std::int32_t>& language) {
    if (!attribute.namespaceUri.empty() || attribute.localName != name) {
      return false;
    }
    language = ParseLanguage(attribute.value, least);
    if (!language) {
      parser_.Fail(attribute.offset, "\"" + std::string(name) + "\" must be a language identifier in decimal, from " +
                                         std::to_string(least) + " to 65535");
    }
    return true;
  }

  void ReadDocumentAttributes(const XmlToken& root, CBilingualDocument& document) {
    TwoFormValue source;
    for (const XmlAttribute& attribute : root.attributes) {
      if (Foreign(attribute.namespaceUri) || TakeTwoForm(attribute, format::kSourceAttribute, source)) {
        continue;
      }
      if (ReadLanguage(attribute, format::kTargetLanguageAttribute, 1, document.targetLanguage) ||
          ReadLanguage(attribute, format::kSourceLanguageAttribute, 0, document.sourceLanguage)) {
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
        parser_.TakeText(content);
      } else if (Foreign(token)) {
        SkipElement();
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
      if (Foreign(attribute.namespaceUri)) {
        continue;
      }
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
      if (Foreign(attribute.namespaceUri) || TakeTwoForm(attribute, format::kNameAttribute, name)) {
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
  void ReadPieces(std::string_view element, SegmentPieces& pieces, std::vector<ElementSpan>* spans) {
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
      const std::size_t pieceStart = token.offset;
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
      if (spans) spans->push_back({pieceStart, parser_.Offset() - 1});
    }
  }

  void ReadSegment(const XmlToken& token, DocumentSegment& segment) {
    segment.review = false;
    for (const XmlAttribute& attribute : token.attributes) {
      if (Foreign(attribute.namespaceUri)) {
        continue;
      }
      if (!attribute.namespaceUri.empty() || attribute.localName != format::kReviewAttribute) {
        UnexpectedAttribute(format::kSegmentElement, attribute);
      }
      if (attribute.value != u"yes" && attribute.value != u"no") {
        parser_.Fail(attribute.offset, "\"review\" must be \"yes\" or \"no\"");
      }
      segment.review = attribute.value == u"yes";
    }
    const XmlToken& source = NextElementOrEnd(format::kSegmentElement);
    ExpectElement(source, format::kSourceElement, "the first child of <segment>");
    ExpectNoAttributes(source);
    ReadPieces(format::kSourceElement, segment.source, spans_ ? &spans_->source : nullptr);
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
    ReadPieces(format::kTargetElement, *segment.target, spans_ ? &spans_->target : nullptr);
    const XmlToken& end = NextElementOrEnd(format::kSegmentElement);
    if (end.kind != XmlTokenKind::kEndElement) {
      Unexpected(end, "</segment>");
    }
  }

  CXmlPullParser parser_;
  XmlLimits limits_;
  // The target pieces of the last translated segment, kept for the next one.
  SegmentPieces spareTarget_;
  // One event of each kind, refilled for every event read.
  DocumentEvent tag_ = DocumentTag{}, text_ = DocumentText{}, segment_ = DocumentSegment{};
  EventSpans* spans_ = nullptr;
};

}  // namespace

CBilingualDocument ReadDocument(std::string_view bytes, const std::string& fileName, XmlLimits limits) {
  return ShapeReader(bytes, fileName, limits).Read();
}

class DocumentEventReader::Impl : public ShapeReader {
 public:
  using ShapeReader::ShapeReader;
};

DocumentEventReader::DocumentEventReader(std::string_view bytes, const std::string& fileName, XmlLimits limits)
    : impl_(std::make_unique<Impl>(bytes, fileName, limits)) {
  impl_->RecordSpans(spans_);
  impl_->ReadHeader(header_);
}

DocumentEventReader::~DocumentEventReader() = default;

DocumentEvent* DocumentEventReader::Next() {
  std::size_t eventStart = 0;
  return impl_->NextEvent(eventStart);
}

void ReadDocumentEvents(std::string_view bytes, const std::string& fileName,
                        const std::function<void(const CBilingualDocument&)>& onHeader,
                        const DocumentEventConsumer& onEvent, XmlLimits limits,
                        const DocumentReadProgress& onProgress) {
  ReadPlacedDocumentEvents(
      bytes, fileName, onHeader, [&](DocumentEvent&& event, std::size_t) { onEvent(std::move(event)); }, limits,
      onProgress);
}

void ReadPlacedDocumentEvents(std::string_view bytes, const std::string& fileName,
                              const std::function<void(const CBilingualDocument&)>& onHeader,
                              const PlacedDocumentEventConsumer& onEvent, XmlLimits limits,
                              const DocumentReadProgress& onProgress) {
  CBilingualDocument header;
  ShapeReader(bytes, fileName, limits).Read(header, onEvent, onHeader, onProgress);
}

CBilingualDocument LoadDocument(const std::string& path) {
  const auto bytes = MapDocument(path);
  if (!bytes) {
    throw CDocumentError::ForLastError(path, "read the document");
  }
  return ReadDocument(TextOf(*bytes), path);
}

}  // namespace host
