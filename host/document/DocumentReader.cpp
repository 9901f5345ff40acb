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

#include <functional>

#include <optional>

#include "host/document/CDocumentError.h"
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
std::optional<std::u16string> ParseUnits(std::u16string_view text) {
  std::u16string units;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(text.find(u' ', i), text.size());
    const auto unit = ParseUnit(text.substr(i, end - i));
    if (!unit) {
      return std::nullopt;
    }
    units += *unit;
    i = end;
  }
  return units;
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

class ShapeReader {
 public:
  ShapeReader(std::string_view bytes, const std::string& fileName, XmlLimits limits)
      : parser_(bytes, fileName, limits), limits_(limits) {}

  CBilingualDocument Read() {
    CBilingualDocument document;
    Read(document, [&](DocumentEvent&& event) { document.events.push_back(std::move(event)); }, nullptr);
    return document;
  }

  /// Reads the document, handing each event to `onEvent` as it is read;
  /// `onHeader`, when given, sees the root's attributes (in `header`) first.
  void Read(CBilingualDocument& header, const DocumentEventConsumer& onEvent,
            const std::function<void(const CBilingualDocument&)>& onHeader) {
    const XmlToken& root = parser_.Next();
    ExpectElement(root, format::kDocumentElement, "the root element");
    ReadDocumentAttributes(root, header);
    if (onHeader) onHeader(header);
    for (;;) {
      const XmlToken& token = NextElementOrEnd(format::kDocumentElement);
      if (token.kind == XmlTokenKind::kEndElement) {
        break;
      }
      const std::string_view name = ElementName(token, "<tag>, <text> or <segment>");
      if (name == format::kTagElement) {
        onEvent(ReadTag(token));
      } else if (name == format::kTextElement) {
        onEvent(ReadText(token));
      } else if (name == format::kSegmentElement) {
        onEvent(ReadSegment(token));
      } else {
        Unexpected(token, "<tag>, <text> or <segment>");
      }
    }
    parser_.Next();  // the end of the document: the parser refuses anything else after the root
  }

 private:
  [[noreturn]] void Unexpected(const XmlToken& token, const std::string& expected) {
    std::string found;
    switch (token.kind) {
      case XmlTokenKind::kStartElement:
        found = Quoted(token.qualifiedName);
        if (token.namespaceUri != format::kNamespace) {
          found += token.namespaceUri.empty() ? " in no namespace" : " in the namespace \"" + token.namespaceUri + "\"";
        }
        break;
      case XmlTokenKind::kEndElement: found = "</" + token.qualifiedName + ">"; break;
      case XmlTokenKind::kText: found = "text"; break;
      case XmlTokenKind::kEndOfDocument: found = "the end of the file"; break;
    }
    parser_.Fail(token.position, "expected " + expected + ", found " + found);
  }

  // The local name of a start element of the document's namespace.
  std::string_view ElementName(const XmlToken& token, const std::string& expected) {
    if (token.kind != XmlTokenKind::kStartElement || token.namespaceUri != format::kNamespace) {
      Unexpected(token, expected);
    }
    return token.localName;
  }

  void ExpectElement(const XmlToken& token, std::string_view name, const std::string& what) {
    const std::string expected = Quoted(name) + " as " + what;
    if (ElementName(token, expected) != name) {
      Unexpected(token, expected);
    }
  }

  // The next start or end element of an element that holds only elements;
  // white space between them does not count.
  const XmlToken& NextElementOrEnd(std::string_view parent) {
    for (;;) {
      const XmlToken& token = parser_.Next();
      if (token.kind != XmlTokenKind::kText) {
        return token;
      }
      if (!token.IsWhitespace()) {
        parser_.Fail(token.significantPosition, "unexpected text in " + Quoted(parent) + ": it holds only elements");
      }
    }
  }

  [[noreturn]] void UnexpectedAttribute(std::string_view element, const XmlAttribute& attribute) {
    parser_.Fail(attribute.position, "unexpected attribute \"" + attribute.qualifiedName + "\" on " + Quoted(element));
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

  bool TakeTwoForm(const XmlAttribute& attribute, std::string_view name, TwoFormValue& value) {
    if (!attribute.namespaceUri.empty()) {
      return false;
    }
    if (attribute.localName == name) {
      value.readable = &attribute;
      return true;
    }
    if (attribute.localName == std::string(name) + std::string(format::kUnitsSuffix)) {
      value.exact = &attribute;
      return true;
    }
    return false;
  }

  std::u16string TwoFormResult(const XmlToken& token, std::string_view name, const TwoFormValue& value) {
    if (value.exact) {
      auto units = ParseUnits(value.exact->value);
      if (!units) {
        parser_.Fail(value.exact->position, "\"" + value.exact->qualifiedName +
                                                "\" must be UTF-16 units of four hex digits separated by spaces");
      }
      return std::move(*units);
    }
    if (!value.readable) {
      parser_.Fail(token.position, Quoted(token.localName) + " lacks its \"" + std::string(name) + "\" attribute");
    }
    return value.readable->value;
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
          parser_.Fail(attribute.position, "\"target-language\" must be a language identifier in decimal");
        }
        continue;
      }
      UnexpectedAttribute(format::kDocumentElement, attribute);
    }
    document.sourcePath = TwoFormResult(root, format::kSourceAttribute, source);
  }

  // Text with <c u="XXXX"/> units, up to the end of the element.
  std::u16string ReadContent(std::string_view element) {
    std::u16string content;
    for (;;) {
      const XmlToken& token = parser_.Next();
      if (token.kind == XmlTokenKind::kEndElement) {
        return content;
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
        parser_.Fail(token.position, "a text longer than " + std::to_string(limits_.maxTextUnits) + " characters");
      }
    }
  }

  char16_t ReadUnit(const XmlToken& token) {
    std::optional<char16_t> unit;
    const XmlPosition position = token.position;
    for (const XmlAttribute& attribute : token.attributes) {
      if (!attribute.namespaceUri.empty() || attribute.localName != format::kUnitAttribute) {
        UnexpectedAttribute(format::kUnitElement, attribute);
      }
      unit = ParseUnit(attribute.value);
      if (!unit) {
        parser_.Fail(attribute.position, "\"u\" must be one UTF-16 unit in four hex digits");
      }
    }
    if (!unit) {
      parser_.Fail(position, "<c> lacks its \"u\" attribute");
    }
    const XmlToken& end = parser_.Next();
    if (end.kind != XmlTokenKind::kEndElement) {
      parser_.Fail(end.position, "<c> must be empty");
    }
    return *unit;
  }

  DocumentTag ReadTag(const XmlToken& token) {
    DocumentTag tag;
    std::optional<DocumentTagKind> kind;
    TwoFormValue name;
    for (const XmlAttribute& attribute : token.attributes) {
      if (TakeTwoForm(attribute, format::kNameAttribute, name)) {
        continue;
      }
      if (attribute.namespaceUri.empty() && attribute.localName == format::kKindAttribute) {
        std::string word;
        for (char16_t c : attribute.value) {
          word += c < 0x80 ? static_cast<char>(c) : '?';
        }
        kind = TagKindFromName(word);
        if (!kind) {
          parser_.Fail(attribute.position, "\"kind\" must be \"start\", \"end\", \"standalone\" or \"inline\"");
        }
        continue;
      }
      UnexpectedAttribute(format::kTagElement, attribute);
    }
    if (!kind) {
      parser_.Fail(token.position, "<tag> lacks its \"kind\" attribute");
    }
    tag.kind = *kind;
    tag.name = TwoFormResult(token, format::kNameAttribute, name);
    tag.text = ReadContent(format::kTagElement);
    return tag;
  }

  DocumentText ReadText(const XmlToken& token) {
    ExpectNoAttributes(token);
    return DocumentText{ReadContent(format::kTextElement)};
  }

  SegmentPieces ReadPieces(std::string_view element) {
    SegmentPieces pieces;
    for (;;) {
      const XmlToken& token = NextElementOrEnd(element);
      if (token.kind == XmlTokenKind::kEndElement) {
        return pieces;
      }
      const std::string_view name = ElementName(token, "<text> or an inline <tag>");
      if (name == format::kTextElement) {
        pieces.emplace_back(ReadText(token));
      } else if (name == format::kTagElement) {
        const XmlPosition position = token.position;
        DocumentTag tag = ReadTag(token);
        if (tag.kind != DocumentTagKind::kInline) {
          parser_.Fail(position, "a segment holds only text and inline tags; this tag is \"" +
                                     std::string(TagKindName(tag.kind)) + "\"");
        }
        pieces.emplace_back(std::move(tag));
      } else {
        Unexpected(token, "<text> or an inline <tag>");
      }
    }
  }

  DocumentSegment ReadSegment(const XmlToken& token) {
    ExpectNoAttributes(token);
    DocumentSegment segment;
    const XmlToken& source = NextElementOrEnd(format::kSegmentElement);
    ExpectElement(source, format::kSourceElement, "the first child of <segment>");
    ExpectNoAttributes(source);
    segment.source = ReadPieces(format::kSourceElement);
    const XmlToken& next = NextElementOrEnd(format::kSegmentElement);
    if (next.kind == XmlTokenKind::kEndElement) {
      return segment;
    }
    if (ElementName(next, "<target> or </segment>") != format::kTargetElement) {
      Unexpected(next, "<target> or </segment>");
    }
    ExpectNoAttributes(next);
    segment.target = ReadPieces(format::kTargetElement);
    const XmlToken& end = NextElementOrEnd(format::kSegmentElement);
    if (end.kind != XmlTokenKind::kEndElement) {
      Unexpected(end, "</segment>");
    }
    return segment;
  }

  CXmlPullParser parser_;
  XmlLimits limits_;
};

}  // namespace

CBilingualDocument ReadDocument(std::string_view bytes, const std::string& fileName, XmlLimits limits) {
  return ShapeReader(bytes, fileName, limits).Read();
}

void ReadDocumentEvents(std::string_view bytes, const std::string& fileName,
                        const std::function<void(const CBilingualDocument&)>& onHeader,
                        const DocumentEventConsumer& onEvent, XmlLimits limits) {
  CBilingualDocument header;
  ShapeReader(bytes, fileName, limits).Read(header, onEvent, onHeader);
}

CBilingualDocument LoadDocument(const std::string& path) {
  const auto bytes = platform::ReadWholeFile(path);
  if (!bytes) {
    throw CDocumentError::ForLastError(path, "read the document");
  }
  return ReadDocument(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path);
}

}  // namespace host
