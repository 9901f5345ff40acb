// A strict pull parser for the XML of the bilingual document: it turns the
// bytes of a .vqd file into start-element, end-element and text tokens with
// their line and column, and refuses everything the document never needs
// and a hostile file could abuse.
//
// What it accepts: UTF-8 (with or without a byte order mark), an optional
// XML declaration (version 1.0, encoding UTF-8), elements with attributes and
// namespace prefixes, character data, the five predefined entities, numeric
// character references to XML characters, CDATA sections, comments and
// processing instructions (both skipped). What it refuses: a DOCTYPE and
// any other markup declaration (so no entity can be defined, internal or
// external), any other entity reference, malformed UTF-8, characters XML
// 1.0 does not allow, nesting deeper than the limit, and names, attribute
// lists and texts beyond their limits. Each token is produced in time
// linear in its bytes, so every file is answered quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// The bounds a document must keep to.
struct XmlLimits {
  std::size_t maxDepth = 64;
  /// UTF-16 units of one text token or one attribute value.
  std::size_t maxTextUnits = std::size_t{1} << 20;
  /// Bytes of one element or attribute name.
  std::size_t maxNameBytes = 256;
  std::size_t maxAttributes = 32;
};

/// A place in the file: line and column from 1, the column counted in
/// characters.
struct XmlPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

struct XmlAttribute {
  std::string qualifiedName;
  std::string localName;
  /// Empty for an attribute without prefix, which is in no namespace.
  std::string namespaceUri;
  std::u16string value;
  XmlPosition position;
};

enum class XmlTokenKind { kStartElement, kEndElement, kText, kEndOfDocument };

struct XmlToken {
  XmlTokenKind kind = XmlTokenKind::kEndOfDocument;
  /// Where the token begins (its "<", or its first character of text).
  XmlPosition position;
  /// Of an element: the name as written, its local part and its namespace.
  std::string qualifiedName;
  std::string localName;
  std::string namespaceUri;
  /// Of a start element, without the namespace declarations.
  std::vector<XmlAttribute> attributes;
  /// Of a text: character data, references and CDATA sections with line
  /// ends normalised to line feeds, up to the next element tag (comments
  /// and processing instructions in between do not split it).
  std::u16string text;
  /// Of a text: where its first character other than white space stands.
  XmlPosition significantPosition;

  /// A text of XML white space only (space, tab, line feed).
  bool IsWhitespace() const;
};

class CXmlPullParser {
 public:
  /// `bytes` must outlive the parser; `fileName` is used in messages only.
  CXmlPullParser(std::string_view bytes, std::string fileName, XmlLimits limits = {});

  /// The next token. A self-closing element gives a start and an end token.
  /// After the root element has closed and only comments, processing
  /// instructions and white space follow, kEndOfDocument, and so on every
  /// later call. Throws CDocumentError on the first fault.
  const XmlToken& Next();

  /// Throws CDocumentError for this file at `position`.
  [[noreturn]] void Fail(const XmlPosition& position, const std::string& problem) const;

  const std::string& FileName() const { return fileName_; }

 private:
  enum class State { kProlog, kContent, kEpilog, kDone };
  struct OpenElement {
    std::string qualifiedName;
    std::size_t bindingsBefore;
  };
  struct Binding {
    std::string prefix;  // empty for the default namespace
    std::string uri;
  };

  // The cursor over the bytes.
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  bool LookingAt(std::string_view text) const;
  XmlPosition Here() const { return XmlPosition{line_, column_}; }
  [[noreturn]] void FailHere(const std::string& problem) const;
  void Skip(std::string_view text);
  // One character, checked for UTF-8 and XML; CR and CR LF come back as LF.
  char32_t ReadChar();
  char32_t DecodeUtf8(std::size_t* length) const;
  bool SkipWhitespace();

  // The grammar.
  void SkipMisc();
  void ReadXmlDeclaration();
  void SkipProcessingInstruction();
  void SkipComment();
  void ReadCData(std::u16string& text);
  void ReadReference(std::u16string& text);
  std::string ReadName();
  void ReadStartTag();
  void ReadEndTag();
  std::u16string ReadAttributeValue();
  void ReadText();
  [[noreturn]] void FailDeclaration();
  void Append(std::u16string& text, char32_t c) const;
  void ResetToken(XmlTokenKind kind, const XmlPosition& position);
  void NoteSignificant(const std::u16string& text, std::size_t from, const XmlPosition& at);
  void ResolveNames(XmlToken& token, const XmlPosition& position);
  const std::string* LookUpPrefix(const std::string& prefix) const;

  std::string_view bytes_;
  std::string fileName_;
  XmlLimits limits_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 1;
  State state_ = State::kProlog;
  bool pendingEnd_ = false;
  bool significant_ = false;  // the text being read holds more than white space
  std::vector<OpenElement> open_;
  std::vector<Binding> bindings_;
  XmlToken token_;
};

}  // namespace host
