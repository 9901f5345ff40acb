// The strict XML pull parser of the bilingual document reader. Every byte
// is looked at once: text and names are decoded as they are read, and the
// limits are checked as a token grows, so a hostile file fails as soon as it
// leaves the bounds instead of after it has been read whole.
#include "host/document/CXmlPullParser.h"

#include <cstdio>

#include "host/document/CDocumentError.h"
#include "host/document/Utf8.h"

namespace host {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
constexpr char32_t kEndOfFile = 0xFFFFFFFF;

// Char ::= #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF]
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsXmlSpace(char32_t c) {
  return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD;
}

bool IsNameStartChar(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::string Hex(char32_t c, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, static_cast<unsigned>(c));
  return buffer;
}

std::string Describe(char32_t c) {
  if (c == kEndOfFile) {
    return "the end of the file";
  }
  if (c >= 0x21 && c < 0x7F) {
    return std::string("'") + static_cast<char>(c) + "'";
  }
  return "U+" + Hex(c, 4);
}

const char* const kDeclarationRefused =
    "a DOCTYPE or markup declaration is not allowed in a document (it may use only XML's predefined "
    "entities)";

}  // namespace

bool XmlToken::IsWhitespace() const {
  for (char16_t c : text) {
    if (!IsXmlSpace(c)) {
      return false;
    }
  }
  return true;
}

CXmlPullParser::CXmlPullParser(std::string_view bytes, std::string fileName, XmlLimits limits)
    : bytes_(bytes), fileName_(std::move(fileName)), limits_(limits) {
  // A byte order mark is no character of the document: it moves no column.
  if (LookingAt("\xEF\xBB\xBF")) {
    pos_ = 3;
  }
}

void CXmlPullParser::Fail(const XmlPosition& position, const std::string& problem) const {
  throw CDocumentError(fileName_, position.line, position.column, problem);
}

void CXmlPullParser::FailHere(const std::string& problem) const {
  Fail(Here(), problem);
}

void CXmlPullParser::FailDeclaration() {
  FailHere(kDeclarationRefused);
}

bool CXmlPullParser::LookingAt(std::string_view text) const {
  return bytes_.size() - pos_ >= text.size() && bytes_.compare(pos_, text.size(), text) == 0;
}

void CXmlPullParser::Skip(std::string_view text) {
  // Only ever called on ASCII markup without line ends that LookingAt matched.
  pos_ += text.size();
  column_ += text.size();
}

char32_t CXmlPullParser::DecodeUtf8(std::size_t* length) const {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes_[pos_ + i]); };
  const std::size_t left = bytes_.size() - pos_;
  const unsigned char b0 = byte(0);
  auto invalid = [&]() -> char32_t { FailHere("invalid UTF-8: byte 0x" + Hex(b0, 2) + " begins no valid sequence"); };
  if (b0 < 0x80) {
    *length = 1;
    return b0;
  }
  std::size_t n;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) {
      low = 0xA0;  // overlong
    }
    if (b0 == 0xED) {
      high = 0x9F;  // surrogates
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) {
      low = 0x90;  // overlong
    }
    if (b0 == 0xF4) {
      high = 0x8F;  // beyond U+10FFFF
    }
  } else {
    return invalid();
  }
  if (left < n) {
    return invalid();
  }
  for (std::size_t i = 1; i < n; ++i) {
    const unsigned char b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
      return invalid();
    }
    c = (c << 6) | (b & 0x3F);
  }
  *length = n;
  return c;
}

char32_t CXmlPullParser::ReadChar() {
  if (AtEnd()) {
    return kEndOfFile;
  }
  std::size_t length = 0;
  const char32_t c = DecodeUtf8(&length);
  if (!IsXmlChar(c)) {
    FailHere("the character " + Describe(c) + " is not allowed in XML");
  }
  pos_ += length;
  if (c == '\r' || c == '\n') {
    if (c == '\r' && LookingAt("\n")) {
      ++pos_;
    }
    ++line_;
    column_ = 1;
    return '\n';
  }
  ++column_;
  return c;
}

bool CXmlPullParser::SkipWhitespace() {
  bool skipped = false;
  while (!AtEnd() && IsXmlSpace(static_cast<unsigned char>(bytes_[pos_]))) {
    ReadChar();
    skipped = true;
  }
  return skipped;
}

void CXmlPullParser::Append(std::u16string& text, char32_t c) const {
  if (c >= 0x10000) {
    c -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (c >> 10));
    text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    text += static_cast<char16_t>(c);
  }
  if (text.size() > limits_.maxTextUnits) {
    FailHere("a text longer than " + std::to_string(limits_.maxTextUnits) + " characters");
  }
}

std::string CXmlPullParser::ReadName() {
  std::string name;
  std::size_t length = 0;
  if (AtEnd() || !IsNameStartChar(DecodeUtf8(&length))) {
    FailHere("expected a name, found " + Describe(AtEnd() ? kEndOfFile : DecodeUtf8(&length)));
  }
  while (!AtEnd()) {
    const char32_t c = DecodeUtf8(&length);
    if (!IsNameChar(c)) {
      break;
    }
    ReadChar();
    AppendUtf8(name, c);
    if (name.size() > limits_.maxNameBytes) {
      FailHere("a name longer than " + std::to_string(limits_.maxNameBytes) + " bytes");
    }
  }
  return name;
}

void CXmlPullParser::SkipComment() {
  const XmlPosition start = Here();
  Skip("<!--");
  for (;;) {
    if (AtEnd()) {
      Fail(start, "the comment is not closed: expected \"-->\"");
    }
    if (LookingAt("--")) {
      if (!LookingAt("-->")) {
        FailHere("\"--\" is not allowed inside a comment");
      }
      Skip("-->");
      return;
    }
    ReadChar();
  }
}

void CXmlPullParser::SkipProcessingInstruction() {
  const XmlPosition start = Here();
  Skip("<?");
  const std::string target = ReadName();
  if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l') {
    Fail(start, "the XML declaration may stand only at the very start of the file");
  }
  if (!LookingAt("?>") && !SkipWhitespace()) {
    FailHere("expected white space or \"?>\" after the name");
  }
  for (;;) {
    if (AtEnd()) {
      Fail(start, "the processing instruction is not closed: expected \"?>\"");
    }
    if (LookingAt("?>")) {
      Skip("?>");
      return;
    }
    ReadChar();
  }
}

// XMLDecl ::= '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>'
void CXmlPullParser::ReadXmlDeclaration() {
  const XmlPosition start = Here();
  Skip("<?xml");
  const char* const expected[] = {"version", "encoding", "standalone"};
  std::size_t next = 0;
  for (;;) {
    const bool spaced = SkipWhitespace();
    if (LookingAt("?>")) {
      if (next == 0) {
        Fail(start, "the XML declaration lacks its version");
      }
      Skip("?>");
      return;
    }
    if (!spaced) {
      FailHere("expected white space or \"?>\" in the XML declaration");
    }
    const XmlPosition at = Here();
    const std::string name = ReadName();
    std::size_t index = next;
    while (index < 3 && name != expected[index]) {
      ++index;
    }
    if (index == 3 || (next == 0 && index != 0)) {
      Fail(at, "unexpected \"" + name + "\" in the XML declaration");
    }
    next = index + 1;
    SkipWhitespace();
    if (!LookingAt("=")) {
      FailHere("expected '=' after \"" + name + "\"");
    }
    Skip("=");
    SkipWhitespace();
    const XmlPosition valueAt = Here();
    std::u16string value = ReadAttributeValue();
    if (index == 0 && value != u"1.0") {
      Fail(valueAt, "only XML version 1.0 is read");
    }
    if (index == 1) {
      for (char16_t& c : value) {
        if (c >= 'a' && c <= 'z') {
          c = static_cast<char16_t>(c - 'a' + 'A');
        }
      }
      if (value != u"UTF-8") {
        Fail(valueAt, "the document must be encoded in UTF-8");
      }
    }
    if (index == 2 && value != u"yes" && value != u"no") {
      Fail(valueAt, "standalone must be \"yes\" or \"no\"");
    }
  }
}

void CXmlPullParser::SkipMisc() {
  for (;;) {
    SkipWhitespace();
    if (LookingAt("<!--")) {
      SkipComment();
    } else if (LookingAt("<?")) {
      SkipProcessingInstruction();
    } else if (LookingAt("<!")) {
      FailDeclaration();
    } else {
      return;
    }
  }
}

void CXmlPullParser::ReadReference(std::u16string& text) {
  const XmlPosition start = Here();
  Skip("&");
  if (LookingAt("#")) {
    Skip("#");
    int base = 10;
    if (LookingAt("x")) {
      Skip("x");
      base = 16;
    }
    char32_t value = 0;
    std::size_t digits = 0;
    while (!AtEnd()) {
      const char c = bytes_[pos_];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (base == 16 && c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (base == 16 && c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        break;
      }
      // Beyond U+10FFFF it is wrong however it goes on; stop the value from wrapping.
      if (value <= 0x10FFFF) {
        value = value * base + digit;
      }
      ++digits;
      ReadChar();
    }
    if (digits == 0 || !LookingAt(";")) {
      Fail(start, "a malformed character reference: expected \"&#N;\" or \"&#xH;\"");
    }
    Skip(";");
    if (!IsXmlChar(value)) {
      Fail(start, "the character reference names " +
                      (value > 0x10FFFF ? std::string("no character") : Describe(value)) +
                      ", which is not allowed in XML");
    }
    Append(text, value);
    return;
  }
  static constexpr std::pair<std::string_view, char16_t> kPredefined[] = {
      {"lt", u'<'}, {"gt", u'>'}, {"amp", u'&'}, {"apos", u'\''}, {"quot", u'"'}};
  if (AtEnd() || !IsNameStartChar(static_cast<unsigned char>(bytes_[pos_]))) {
    Fail(start, "'&' must be written \"&amp;\"");
  }
  const std::string name = ReadName();
  if (!LookingAt(";")) {
    Fail(start, "the reference &" + name + " lacks its ';'");
  }
  Skip(";");
  for (const auto& [entity, c] : kPredefined) {
    if (name == entity) {
      Append(text, c);
      return;
    }
  }
  Fail(start, "the entity &" + name +
                  "; is not defined: only &lt; &gt; &amp; &apos; &quot; and character references are allowed");
}

void CXmlPullParser::ReadCData(std::u16string& text) {
  const XmlPosition start = Here();
  Skip("<![CDATA[");
  for (;;) {
    if (AtEnd()) {
      Fail(start, "the CDATA section is not closed: expected \"]]>\"");
    }
    if (LookingAt("]]>")) {
      Skip("]]>");
      return;
    }
    Append(text, ReadChar());
  }
}

// AttValue: '<' is refused; literal white space becomes a space (the
// normalisation XML requires), while character references keep theirs.
std::u16string CXmlPullParser::ReadAttributeValue() {
  if (!LookingAt("\"") && !LookingAt("'")) {
    FailHere("expected a quoted value");
  }
  const XmlPosition start = Here();
  const char quote = bytes_[pos_];
  Skip(std::string_view(&quote, 1));
  std::u16string value;
  for (;;) {
    if (AtEnd()) {
      Fail(start, std::string("the value is not closed: expected ") + quote);
    }
    const char c = bytes_[pos_];
    if (c == quote) {
      Skip(std::string_view(&quote, 1));
      return value;
    }
    if (c == '<') {
      FailHere("'<' is not allowed in an attribute value: write \"&lt;\"");
    }
    if (c == '&') {
      ReadReference(value);
      continue;
    }
    const char32_t read = ReadChar();
    Append(value, IsXmlSpace(read) ? U' ' : read);
  }
}

const std::string* CXmlPullParser::LookUpPrefix(const std::string& prefix) const {
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->prefix == prefix) {
      return &it->uri;
    }
  }
  return nullptr;
}

void CXmlPullParser::ResolveNames(XmlToken& token, const XmlPosition& position) {
  auto split = [&](const std::string& qualified, const XmlPosition& at, std::string* prefix, std::string* local) {
    const std::size_t colon = qualified.find(':');
    if (colon == std::string::npos) {
      prefix->clear();
      *local = qualified;
      return;
    }
    *prefix = qualified.substr(0, colon);
    *local = qualified.substr(colon + 1);
    if (prefix->empty() || local->empty() || local->find(':') != std::string::npos) {
      Fail(at, "the name \"" + qualified + "\" is not a valid qualified name");
    }
  };
  std::string prefix;
  split(token.qualifiedName, position, &prefix, &token.localName);
  if (prefix == "xml") {
    token.namespaceUri = kXmlNamespace;
  } else if (const std::string* uri = LookUpPrefix(prefix)) {
    token.namespaceUri = *uri;
  } else if (!prefix.empty()) {
    Fail(position, "the prefix \"" + prefix + "\" is not declared");
  } else {
    token.namespaceUri.clear();
  }
  for (std::size_t i = 0; i < token.attributes.size(); ++i) {
    XmlAttribute& attribute = token.attributes[i];
    split(attribute.qualifiedName, attribute.position, &prefix, &attribute.localName);
    if (prefix.empty()) {
      attribute.namespaceUri.clear();
    } else if (prefix == "xml") {
      attribute.namespaceUri = kXmlNamespace;
    } else if (const std::string* uri = LookUpPrefix(prefix)) {
      attribute.namespaceUri = *uri;
    } else {
      Fail(attribute.position, "the prefix \"" + prefix + "\" is not declared");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (token.attributes[j].localName == attribute.localName &&
          token.attributes[j].namespaceUri == attribute.namespaceUri) {
        Fail(attribute.position, "the attribute \"" + attribute.qualifiedName + "\" is given twice");
      }
    }
  }
}

void CXmlPullParser::ReadStartTag() {
  const XmlPosition start = Here();
  if (open_.size() >= limits_.maxDepth) {
    Fail(start, "elements nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
  }
  Skip("<");
  ResetToken(XmlTokenKind::kStartElement, start);
  token_.qualifiedName = ReadName();
  const std::size_t bindingsBefore = bindings_.size();
  for (;;) {
    const bool spaced = SkipWhitespace();
    if (AtEnd()) {
      Fail(start, "the start tag <" + token_.qualifiedName + "> is not closed");
    }
    if (LookingAt("/>")) {
      Skip("/>");
      pendingEnd_ = true;
      break;
    }
    if (LookingAt(">")) {
      Skip(">");
      break;
    }
    if (!spaced) {
      FailHere("expected white space, \">\" or \"/>\" in the start tag <" + token_.qualifiedName + ">");
    }
    XmlAttribute attribute;
    attribute.position = Here();
    attribute.qualifiedName = ReadName();
    SkipWhitespace();
    if (!LookingAt("=")) {
      FailHere("expected '=' after the attribute name \"" + attribute.qualifiedName + "\"");
    }
    Skip("=");
    SkipWhitespace();
    attribute.value = ReadAttributeValue();
    const std::string& name = attribute.qualifiedName;
    if (name == "xmlns" || name.starts_with("xmlns:")) {
      Binding binding{name == "xmlns" ? std::string() : name.substr(6), std::string()};
      for (char16_t c : attribute.value) {
        AppendUtf8(binding.uri, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
      }
      if (binding.prefix == "xml" || binding.prefix == "xmlns" || binding.uri == kXmlNamespace ||
          binding.uri == kXmlnsNamespace || (!binding.prefix.empty() && binding.uri.empty())) {
        Fail(attribute.position, "the namespace declaration \"" + name + "\" is not allowed");
      }
      for (std::size_t i = bindingsBefore; i < bindings_.size(); ++i) {
        if (bindings_[i].prefix == binding.prefix) {
          Fail(attribute.position, "the attribute \"" + name + "\" is given twice");
        }
      }
      bindings_.push_back(std::move(binding));
      continue;
    }
    if (token_.attributes.size() >= limits_.maxAttributes) {
      Fail(attribute.position, "more than " + std::to_string(limits_.maxAttributes) + " attributes");
    }
    token_.attributes.push_back(std::move(attribute));
  }
  ResolveNames(token_, start);
  open_.push_back(OpenElement{token_.qualifiedName, bindingsBefore});
  state_ = State::kContent;
}

void CXmlPullParser::ReadEndTag() {
  const XmlPosition start = Here();
  Skip("</");
  const std::string name = ReadName();
  SkipWhitespace();
  if (!LookingAt(">")) {
    FailHere("expected '>' to close the end tag </" + name + ">");
  }
  Skip(">");
  if (name != open_.back().qualifiedName) {
    Fail(start, "expected </" + open_.back().qualifiedName + ">, found </" + name + ">");
  }
  ResetToken(XmlTokenKind::kEndElement, start);
  token_.qualifiedName = name;
  ResolveNames(token_, start);
  bindings_.resize(open_.back().bindingsBefore);
  open_.pop_back();
  if (open_.empty()) {
    state_ = State::kEpilog;
  }
}

// Content up to the next element tag. Plain ASCII, the bulk of any
// document, takes the short road; everything else is decoded and checked.
void CXmlPullParser::ReadText() {
  ResetToken(XmlTokenKind::kText, Here());
  std::u16string& text = token_.text;
  significant_ = false;
  for (;;) {
    if (AtEnd()) {
      Fail(Here(),
           "the file ends inside <" + open_.back().qualifiedName + ">: expected </" + open_.back().qualifiedName + ">");
    }
    const unsigned char c = static_cast<unsigned char>(bytes_[pos_]);
    if (c >= 0x20 && c < 0x80 && c != '<' && c != '&' && c != ']') {
      if (!significant_ && c != ' ') {
        significant_ = true;
        token_.significantPosition = Here();
      }
      ++pos_;
      ++column_;
      text += static_cast<char16_t>(c);
      if (text.size() > limits_.maxTextUnits) {
        FailHere("a text longer than " + std::to_string(limits_.maxTextUnits) + " characters");
      }
      continue;
    }
    const XmlPosition at = Here();
    if (c == '<') {
      if (LookingAt("<!--")) {
        SkipComment();
      } else if (LookingAt("<![CDATA[")) {
        const std::size_t before = text.size();
        ReadCData(text);
        if (!significant_ && text.size() > before) {
          NoteSignificant(text, before, at);
        }
      } else if (LookingAt("<?")) {
        SkipProcessingInstruction();
      } else if (LookingAt("<!")) {
        FailDeclaration();
      } else {
        return;  // an element tag ends the text
      }
    } else if (c == '&') {
      ReadReference(text);
      if (!significant_) {
        NoteSignificant(text, text.size() - 1, at);
      }
    } else if (c == ']') {
      if (LookingAt("]]>")) {
        FailHere("\"]]>\" is not allowed in text: write \"]]&gt;\"");
      }
      Skip("]");
      Append(text, U']');
      if (!significant_) {
        NoteSignificant(text, text.size() - 1, at);
      }
    } else {
      Append(text, ReadChar());
      if (!significant_) {
        NoteSignificant(text, text.size() - 1, at);
      }
    }
  }
}

// The token is refilled in place, so that its buffers are allocated once
// and not for every element of a large document.
void CXmlPullParser::ResetToken(XmlTokenKind kind, const XmlPosition& position) {
  token_.kind = kind;
  token_.position = position;
  token_.significantPosition = position;
  token_.qualifiedName.clear();
  token_.localName.clear();
  token_.namespaceUri.clear();
  token_.attributes.clear();
  token_.text.clear();
}

// Once the text holds something besides white space, remembers where that
// began; white space needs no place, since it is allowed everywhere.
void CXmlPullParser::NoteSignificant(const std::u16string& text, std::size_t from, const XmlPosition& at) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (!IsXmlSpace(text[i])) {
      significant_ = true;
      token_.significantPosition = at;
      return;
    }
  }
}

const XmlToken& CXmlPullParser::Next() {
  if (pendingEnd_) {
    pendingEnd_ = false;
    // The start token's names serve the end token as they are.
    token_.kind = XmlTokenKind::kEndElement;
    token_.attributes.clear();
    bindings_.resize(open_.back().bindingsBefore);
    open_.pop_back();
    if (open_.empty()) {
      state_ = State::kEpilog;
    }
    return token_;
  }
  switch (state_) {
    case State::kProlog:
      if (LookingAt("<?xml") && pos_ == (bytes_.starts_with("\xEF\xBB\xBF") ? 3u : 0u) &&
          (bytes_.size() == pos_ + 5 || IsXmlSpace(static_cast<unsigned char>(bytes_[pos_ + 5])))) {
        ReadXmlDeclaration();
      }
      SkipMisc();
      if (AtEnd()) {
        FailHere("expected the root element, found the end of the file");
      }
      if (!LookingAt("<")) {
        FailHere("expected the root element, found text");
      }
      ReadStartTag();
      return token_;
    case State::kContent:
      if (LookingAt("</")) {
        ReadEndTag();
        return token_;
      }
      if (LookingAt("<") && !LookingAt("<!") && !LookingAt("<?")) {
        ReadStartTag();
        return token_;
      }
      ReadText();
      if (token_.text.empty()) {
        return Next();  // only comments before the next tag
      }
      return token_;
    case State::kEpilog:
      SkipMisc();
      if (!AtEnd()) {
        FailHere(LookingAt("<") ? "a second root element: a document has exactly one"
                                : "unexpected text after the root element");
      }
      state_ = State::kDone;
      [[fallthrough]];
    case State::kDone: ResetToken(XmlTokenKind::kEndOfDocument, Here()); return token_;
  }
  return token_;
}

}  // namespace host
