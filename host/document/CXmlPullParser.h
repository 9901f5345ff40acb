// A strict pull parser for the XML of the bilingual document: it turns the
// bytes of a .vqd file into start-element, end-element and text tokens with
// their place in the file, and refuses everything the document never needs
// and a hostile file could abuse.
//
// What it accepts: UTF-8 (with or without a byte order mark), an optional
// XML declaration (version 1.0, encoding UTF-8, or UTF-16 behind a byte
// order mark for a document transcoded from it), a DOCTYPE without internal
// subset (its external subset is never read), elements with attributes and
// namespace prefixes, character data, the five predefined entities, numeric
// character references to XML characters, CDATA sections, comments and
// processing instructions (both skipped). What it refuses: an internal
// subset and any other markup declaration (so no entity can be defined),
// any other entity reference, malformed UTF-8, characters XML
// 1.0 does not allow, nesting deeper than the limit, and names, attribute
// lists and texts beyond their limits. Each token is produced in time
// linear in its bytes, so every file is answered quickly.
//
// Tokens carry byte offsets rather than lines and columns: a document is
// read at the speed of its bytes, and the line and column of an offset are
// counted only when a fault is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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

/// The line and column of byte `offset` in a document's bytes; a leading
/// byte order mark takes no column.
XmlPosition PositionIn(std::string_view bytes, std::size_t offset);

/// An attribute of a start element. Its names point into the document's
/// bytes and into the parser: like the token, they hold until the next call
/// of CXmlPullParser::Next().
struct XmlAttribute {
  std::string_view qualifiedName;
  std::string_view localName;
  /// Empty for an attribute without prefix, which is in no namespace.
  std::string_view namespaceUri;
  std::u16string value;
  /// The byte offset of its name (CXmlPullParser::PositionOf gives the line and column).
  std::size_t offset = 0;
};

enum class XmlTokenKind { kStartElement, kEndElement, kText, kEndOfDocument };

/// One token; the parser refills the same one on every call of Next().
struct XmlToken {
  XmlTokenKind kind = XmlTokenKind::kEndOfDocument;
  /// The byte offset where the token begins (its "<", or its first character of text).
  std::size_t offset = 0;
  /// Of an element: the name as written, its local part and its namespace.
  std::string_view qualifiedName;
  std::string_view localName;
  std::string_view namespaceUri;
  /// Of a start element, without the namespace declarations.
  std::span<const XmlAttribute> attributes;
  /// Of a text: character data, references and CDATA sections with line
  /// ends normalised to line feeds, up to the next element tag (comments
  /// and processing instructions in between do not split it).
  std::u16string text;
  /// Of a text: the offset of its first character other than white space.
  std::size_t significantOffset = 0;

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
  /// Next(), for content that holds only elements: white space alone up to
  /// an element tag gives no text token (an element's content that holds
  /// text, or white space before anything else, is read as Next() reads it).
  const XmlToken& NextAfterWhitespace();

  /// Appends the text of the current text token to `out`; when `out` is
  /// empty by exchanging the two buffers, so that neither is copied nor
  /// allocated again. The token's text is left unspecified.
  void TakeText(std::u16string& out);

  /// The byte offset the parser has reached: after an end token, the one
  /// after the end tag's ">" (or the "/>" of an empty element).
  std::size_t Offset() const { return pos_; }

  /// The line and column of a byte offset the parser has reached.
  XmlPosition PositionOf(std::size_t offset) const;

  /// Throws CDocumentError for this file at the byte offset `offset`.
  [[noreturn]] void Fail(std::size_t offset, const std::string& problem) const;

  const std::string& FileName() const { return fileName_; }
  const XmlLimits& Limits() const { return limits_; }

 private:
  enum class State { kProlog, kContent, kEpilog, kDone };
  // Where a name's namespace comes from: a binding (its index), or one of these.
  static constexpr std::ptrdiff_t kNoNamespace = -1;
  static constexpr std::ptrdiff_t kXmlNamespace = -2;
  struct OpenElement {
    std::string_view qualifiedName;
    std::string_view localName;
    std::ptrdiff_t namespaceIndex;
    std::size_t bindingsBefore;
  };
  struct Binding {
    std::string prefix;  // empty for the default namespace
    std::string uri;
  };

  // The cursor over the bytes.
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  unsigned char Byte() const { return static_cast<unsigned char>(bytes_[pos_]); }
  bool LookingAt(std::string_view text) const {
    if (bytes_.size() - pos_ < text.size()) {
      return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (bytes_[pos_ + i] != text[i]) {
        return false;
      }
    }
    return true;
  }
  // At "<" that begins neither "<!" nor "<?".
  bool AtElementTag() const {
    return !AtEnd() && bytes_[pos_] == '<' &&
           !(bytes_.size() - pos_ >= 2 && (bytes_[pos_ + 1] == '!' || bytes_[pos_ + 1] == '?'));
  }
  // One character at `at`, checked for UTF-8 (not yet for XML).
  char32_t DecodeUtf8(std::size_t at, std::size_t* length) const;
  // One character, checked for UTF-8 and XML; CR and CR LF come back as LF.
  char32_t ReadChar();
  bool SkipWhitespace();

  // The grammar.
  void SkipMisc();
  void SkipDoctype();
  void ReadXmlDeclaration();
  void SkipProcessingInstruction();
  void SkipComment();
  void ReadCData(std::u16string& text);
  void ReadReference(std::u16string& text);
  std::string_view ReadName();
  void ReadStartTag();
  void ReadEndTag();
  void ReadEndTagName(std::size_t start);
  void ReadAttributeValue(std::u16string& value);
  void ReadText();
  void ReadElementTag();
  void EndElement();
  // Drops the bindings of the element that ended last, once its end token is gone.
  void ApplyPendingUnbind();
  [[noreturn]] void FailDeclaration() const;
  [[noreturn]] void FailTextTooLong(std::size_t offset) const;
  [[noreturn]] void FailNameTooLong() const;
  void Append(std::u16string& text, char32_t c) const;
  void AppendAscii(std::u16string& text, std::size_t from, std::size_t to) const;
  void ResetToken(XmlTokenKind kind, std::size_t offset);
  void NoteSignificant(const std::u16string& text, std::size_t from, std::size_t at);
  void SplitName(std::string_view qualified, std::size_t at, std::string_view* prefix, std::string_view* local) const;
  std::ptrdiff_t ResolvePrefix(std::string_view prefix, bool forElement, std::size_t at) const;
  std::string_view NamespaceUri(std::ptrdiff_t index) const;
  std::ptrdiff_t ResolveNames(std::size_t start);
  // Passes over white space that only precedes an element tag.
  void SkipToElement();

  std::string_view bytes_;
  std::string fileName_;
  XmlLimits limits_;
  std::size_t bomLength_ = 0;
  std::size_t pos_ = 0;
  State state_ = State::kProlog;
  bool pendingEnd_ = false;
  bool doctypeSeen_ = false;
  // The bindings of an element that has just ended are dropped on the next
  // call only: until then its end token's namespace still points at them.
  bool pendingUnbind_ = false;
  std::size_t unbindTo_ = 0;
  bool significant_ = false;  // the text being read holds more than white space
  std::vector<OpenElement> open_;
  std::vector<Binding> bindings_;
  std::ptrdiff_t defaultBinding_ = kNoNamespace;  // the innermost binding of the default namespace
  // The attributes of the current start tag are the first attributeCount_;
  // the rest keep their buffers for later tags.
  std::vector<XmlAttribute> attributeStore_;
  std::size_t attributeCount_ = 0;
  XmlToken token_;
};

}  // namespace host
