// The strict XML pull parser of the bilingual document reader. Every byte
// is looked at once: runs of plain ASCII (the bulk of any document) are
// found with a table of byte classes and copied in one go, everything else
// is decoded and checked character by character, and the limits are
// checked as a token grows, so a hostile file fails as soon as it leaves
// the bounds instead of after it has been read whole.
#include "host/document/CXmlPullParser.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "host/document/CDocumentError.h"
#include "host/document/Utf8.h"

namespace host {

namespace {

constexpr std::string_view kXmlNamespaceUri = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespaceUri = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char32_t kEndOfFile = 0xFFFFFFFF;

// Char ::= #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF]
constexpr bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr bool IsXmlSpace(char32_t c) {
  return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD;
}

constexpr bool IsNameStartChar(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

constexpr bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Byte classes of the runs that are taken in one go; a byte outside its
// class is decoded and checked on its own.
using ByteClass = std::array<bool, 256>;

template <typename Predicate>
constexpr ByteClass MakeClass(Predicate in) {
  ByteClass table{};
  for (unsigned b = 0; b < 256; ++b) {
    table[b] = in(static_cast<char32_t>(b));
  }
  return table;
}

// ASCII character data that stands for itself. CR is left out (it is
// normalised), and so are the bytes that may begin markup or "]]>".
constexpr ByteClass kPlainText =
    MakeClass([](char32_t c) { return c < 0x80 && IsXmlChar(c) && c != '\r' && c != '<' && c != '&' && c != ']'; });
// ASCII of an attribute value that stands for itself: white space other than
// the space is normalised, and either quote may close the value.
constexpr ByteClass kPlainValue =
    MakeClass([](char32_t c) { return c >= 0x20 && c < 0x80 && c != '<' && c != '&' && c != '"' && c != '\''; });
// ASCII that may stand in a comment or processing instruction, besides '-' and '?'.
constexpr ByteClass kPlainSkipped =
    MakeClass([](char32_t c) { return c < 0x80 && IsXmlChar(c) && c != '-' && c != '?'; });
constexpr ByteClass kAsciiNameStartChar = MakeClass([](char32_t c) { return c < 0x80 && IsNameStartChar(c); });
constexpr ByteClass kAsciiNameChar = MakeClass([](char32_t c) { return c < 0x80 && IsNameChar(c); });

// The end of the run of `plain` bytes from `from`, at most `room` long.
std::size_t ScanRun(std::string_view bytes, std::size_t from, const ByteClass& plain, std::size_t room) {
  const std::size_t stop = bytes.size() - from > room ? from + room : bytes.size();
  std::size_t p = from;
  while (p < stop && plain[static_cast<unsigned char>(bytes[p])]) {
    ++p;
  }
  return p;
}

constexpr std::pair<std::string_view, char16_t> kPredefinedEntities[] = {
    {"lt", u'<'}, {"gt", u'>'}, {"amp", u'&'}, {"apos", u'\''}, {"quot", u'"'}};

bool IsSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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

// The character of the UTF-8 sequence at `at` (not the end) and its
// length; a length of 0 when no well-formed sequence begins there.
char32_t DecodeUtf8Sequence(std::string_view bytes, std::size_t at, std::size_t* length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const std::size_t left = bytes.size() - at;
  const unsigned char b0 = byte(0);
  *length = 0;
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
    return 0;
  }
  if (left < n) {
    return 0;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const unsigned char b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
      return 0;
    }
    c = (c << 6) | (b & 0x3F);
  }
  *length = n;
  return c;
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
  if (bytes_.starts_with(kByteOrderMark)) {
    bomLength_ = kByteOrderMark.size();
  }
  pos_ = bomLength_;
}

// Counts from the start: it runs once, for the fault that ends the reading.
// Every byte before `offset` has been read, so it is valid UTF-8 and a CR LF
// is never split.
XmlPosition CXmlPullParser::PositionOf(std::size_t offset) const {
  return PositionIn(bytes_, offset);
}

XmlPosition PositionIn(std::string_view bytes, std::size_t offset) {
  const std::size_t end = std::min(offset, bytes.size());
  const std::size_t bomLength = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  XmlPosition position;
  for (std::size_t i = std::min(bomLength, end); i < end; ++i) {
    const char c = bytes[i];
    if (c == '\r' || (c == '\n' && !(i > 0 && bytes[i - 1] == '\r'))) {
      // CR, LF and CR LF each end one line.
      ++position.line;
      position.column = 1;
    } else if (c != '\n' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      // A column counts characters: the bytes that are not continuation bytes.
      ++position.column;
    }
  }
  return position;
}

void CXmlPullParser::Fail(std::size_t offset, const std::string& problem) const {
  const XmlPosition position = PositionOf(offset);
  throw CDocumentError(fileName_, position.line, position.column, problem);
}

void CXmlPullParser::FailDeclaration() const {
  Fail(pos_, kDeclarationRefused);
}

void CXmlPullParser::FailTextTooLong(std::size_t offset) const {
  Fail(offset, "a text longer than " + std::to_string(limits_.maxTextUnits) + " characters");
}

char32_t CXmlPullParser::DecodeUtf8(std::size_t at, std::size_t* length) const {
  const char32_t c = DecodeUtf8Sequence(bytes_, at, length);
  if (*length == 0) {
    Fail(at, "invalid UTF-8: byte 0x" + Hex(static_cast<unsigned char>(bytes_[at]), 2) + " begins no valid sequence");
  }
  return c;
}

char32_t CXmlPullParser::ReadChar() {
  if (AtEnd()) {
    return kEndOfFile;
  }
  std::size_t length = 0;
  const char32_t c = DecodeUtf8(pos_, &length);
  if (!IsXmlChar(c)) {
    Fail(pos_, "the character " + Describe(c) + " is not allowed in XML");
  }
  pos_ += length;
  if (c == '\r') {
    if (LookingAt("\n")) {
      ++pos_;
    }
    return '\n';
  }
  return c;
}

inline bool CXmlPullParser::SkipWhitespace() {
  const std::size_t start = pos_;
  while (!AtEnd() && IsSpaceByte(bytes_[pos_])) {
    ++pos_;
  }
  return pos_ != start;
}

inline void CXmlPullParser::Append(std::u16string& text, char32_t c) const {
  if (c >= 0x10000) {
    c -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (c >> 10));
    text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    text += static_cast<char16_t>(c);
  }
  if (text.size() > limits_.maxTextUnits) {
    FailTextTooLong(pos_);
  }
}

// Bytes [from, to) of plain ASCII, one unit each; the caller has bounded the
// run so that it passes the limit by one unit at most.
inline void CXmlPullParser::AppendAscii(std::u16string& text, std::size_t from, std::size_t to) const {
  const std::size_t before = text.size();
  text.resize(before + (to - from));
  for (std::size_t i = from; i < to; ++i) text[before + (i - from)] = static_cast<unsigned char>(bytes_[i]);
  if (text.size() > limits_.maxTextUnits) {
    FailTextTooLong(from + (limits_.maxTextUnits - before) + 1);  // just after the first unit too many
  }
}

std::string_view CXmlPullParser::ReadName() {
  const std::size_t start = pos_;
  const std::size_t maxBytes = limits_.maxNameBytes;
  // Most names are ASCII: taken by the table, up to one byte past the limit.
  if (!AtEnd() && kAsciiNameStartChar[Byte()]) {
    pos_ = ScanRun(bytes_, pos_ + 1, kAsciiNameChar, maxBytes);
    if (pos_ - start > maxBytes) {
      FailNameTooLong();
    }
    if (AtEnd() || Byte() < 0x80) {
      return bytes_.substr(start, pos_ - start);
    }
  } else {
    std::size_t length = 0;
    if (AtEnd() || Byte() < 0x80 || !IsNameStartChar(DecodeUtf8(pos_, &length))) {
      Fail(pos_, "expected a name, found " + Describe(AtEnd() ? kEndOfFile : DecodeUtf8(pos_, &length)));
    }
  }
  // A name with other characters goes on one character at a time, taking
  // the ASCII runs between them by the table again.
  for (;;) {
    if (AtEnd()) {
      break;
    }
    if (Byte() < 0x80) {
      pos_ = ScanRun(bytes_, pos_, kAsciiNameChar, start + maxBytes + 1 - pos_);
      if (pos_ - start > maxBytes) {
        FailNameTooLong();
      }
      if (AtEnd() || Byte() < 0x80) {
        break;
      }
    }
    std::size_t length = 0;
    const char32_t c = DecodeUtf8(pos_, &length);
    if (!IsNameChar(c)) {
      break;
    }
    pos_ += length;
    if (pos_ - start > maxBytes) {
      FailNameTooLong();
    }
  }
  return bytes_.substr(start, pos_ - start);
}

void CXmlPullParser::FailNameTooLong() const {
  Fail(pos_, "a name longer than " + std::to_string(limits_.maxNameBytes) + " bytes");
}

void CXmlPullParser::SkipComment() {
  const std::size_t start = pos_;
  pos_ += 4;  // "<!--"
  for (;;) {
    pos_ = ScanRun(bytes_, pos_, kPlainSkipped, bytes_.size());
    if (AtEnd()) {
      Fail(start, "the comment is not closed: expected \"-->\"");
    }
    if (LookingAt("--")) {
      if (!LookingAt("-->")) {
        Fail(pos_, "\"--\" is not allowed inside a comment");
      }
      pos_ += 3;
      return;
    }
    ReadChar();
  }
}

void CXmlPullParser::SkipProcessingInstruction() {
  const std::size_t start = pos_;
  pos_ += 2;  // "<?"
  const std::string_view target = ReadName();
  if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l') {
    Fail(start, "the XML declaration may stand only at the very start of the file");
  }
  if (!LookingAt("?>") && !SkipWhitespace()) {
    Fail(pos_, "expected white space or \"?>\" after the name");
  }
  for (;;) {
    pos_ = ScanRun(bytes_, pos_, kPlainSkipped, bytes_.size());
    if (AtEnd()) {
      Fail(start, "the processing instruction is not closed: expected \"?>\"");
    }
    if (LookingAt("?>")) {
      pos_ += 2;
      return;
    }
    ReadChar();
  }
}

// XMLDecl ::= '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>'
void CXmlPullParser::ReadXmlDeclaration() {
  const std::size_t start = pos_;
  pos_ += 5;  // "<?xml"
  const char* const expected[] = {"version", "encoding", "standalone"};
  std::size_t next = 0;
  std::u16string value;
  for (;;) {
    const bool spaced = SkipWhitespace();
    if (LookingAt("?>")) {
      if (next == 0) {
        Fail(start, "the XML declaration lacks its version");
      }
      pos_ += 2;
      return;
    }
    if (!spaced) {
      Fail(pos_, "expected white space or \"?>\" in the XML declaration");
    }
    const std::size_t at = pos_;
    const std::string name(ReadName());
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
      Fail(pos_, "expected '=' after \"" + name + "\"");
    }
    ++pos_;
    SkipWhitespace();
    const std::size_t valueAt = pos_;
    ReadAttributeValue(value);
    if (index == 0 && value != u"1.0") {
      Fail(valueAt, "only XML version 1.0 is read");
    }
    if (index == 1) {
      for (char16_t& c : value) {
        if (c >= 'a' && c <= 'z') {
          c = static_cast<char16_t>(c - 'a' + 'A');
        }
      }
      // A document saved as UTF-16 reaches the parser transcoded, its byte
      // order mark (which UTF-16 must begin with) become UTF-8's, and still
      // declares the encoding it was saved in.
      if (value != u"UTF-8" && !(bomLength_ != 0 && (value == u"UTF-16" || value == u"UTF-16LE" || value == u"UTF-16BE"))) {
        Fail(valueAt, "the document must be encoded in UTF-8 or in UTF-16 with a byte order mark");
      }
    }
    if (index == 2 && value != u"yes" && value != u"no") {
      Fail(valueAt, "standalone must be \"yes\" or \"no\"");
    }
  }
}

// doctypedecl ::= '<!DOCTYPE' S Name (S ExternalID)? S? '>', without the
// internal subset: editors and pretty-printers keep or add such a line, and
// it can define nothing. The external subset is never read, so it can
// define nothing either; a declaration with an internal subset, where
// entities are defined, is refused with every other markup declaration.
void CXmlPullParser::SkipDoctype() {
  const std::size_t start = pos_;
  pos_ += 9;  // "<!DOCTYPE"
  if (!SkipWhitespace()) {
    Fail(pos_, "expected white space after <!DOCTYPE");
  }
  ReadName();
  for (const char* keyword : {"SYSTEM", "PUBLIC"}) {
    const std::size_t before = pos_;
    if (!SkipWhitespace() || !LookingAt(keyword)) {
      pos_ = before;
      continue;
    }
    pos_ += 6;
    // PUBLIC names a public and a system literal, SYSTEM a system literal.
    for (int literal = keyword[0] == 'P' ? 2 : 1; literal > 0; --literal) {
      if (!SkipWhitespace() || (!LookingAt("\"") && !LookingAt("'"))) {
        Fail(pos_, "expected a quoted literal in the DOCTYPE");
      }
      const char quote = bytes_[pos_++];
      while (!AtEnd() && bytes_[pos_] != quote) {
        ReadChar();
      }
      if (AtEnd()) {
        Fail(start, "the DOCTYPE is not closed: expected '>'");
      }
      ++pos_;
    }
    break;
  }
  SkipWhitespace();
  if (LookingAt("[")) {
    Fail(pos_, "a DOCTYPE with an internal subset is not allowed in a document (no entity may be defined: it may "
               "use only XML's predefined entities)");
  }
  if (!LookingAt(">")) {
    Fail(pos_, "expected '>' to close the DOCTYPE");
  }
  ++pos_;
}

void CXmlPullParser::SkipMisc() {
  for (;;) {
    SkipWhitespace();
    if (LookingAt("<!--")) {
      SkipComment();
    } else if (LookingAt("<?")) {
      SkipProcessingInstruction();
    } else if (state_ == State::kProlog && !doctypeSeen_ && LookingAt("<!DOCTYPE")) {
      doctypeSeen_ = true;
      SkipDoctype();
    } else if (LookingAt("<!")) {
      FailDeclaration();
    } else {
      return;
    }
  }
}

void CXmlPullParser::ReadReference(std::u16string& text) {
  const std::size_t start = pos_;
  ++pos_;  // "&"
  if (LookingAt("#")) {
    ++pos_;
    int base = 10;
    if (LookingAt("x")) {
      ++pos_;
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
      ++pos_;
    }
    if (digits == 0 || !LookingAt(";")) {
      Fail(start, "a malformed character reference: expected \"&#N;\" or \"&#xH;\"");
    }
    ++pos_;
    if (!IsXmlChar(value)) {
      Fail(start, "the character reference names " +
                      (value > 0x10FFFF ? std::string("no character") : Describe(value)) +
                      ", which is not allowed in XML");
    }
    Append(text, value);
    return;
  }
  // The references a document is full of, taken without reading a name.
  for (const auto& [entity, c] : kPredefinedEntities) {
    if (bytes_.size() - pos_ > entity.size() && bytes_[pos_ + entity.size()] == ';' && LookingAt(entity)) {
      pos_ += entity.size() + 1;
      Append(text, c);
      return;
    }
  }
  if (AtEnd() || !IsNameStartChar(Byte())) {
    Fail(start, "'&' must be written \"&amp;\"");
  }
  const std::string_view name = ReadName();
  if (!LookingAt(";")) {
    Fail(start, "the reference &" + std::string(name) + " lacks its ';'");
  }
  ++pos_;
  for (const auto& [entity, c] : kPredefinedEntities) {
    if (name == entity) {
      Append(text, c);
      return;
    }
  }
  Fail(start, "the entity &" + std::string(name) +
                  "; is not defined: only &lt; &gt; &amp; &apos; &quot; and character references are allowed");
}

void CXmlPullParser::ReadCData(std::u16string& text) {
  const std::size_t start = pos_;
  pos_ += 9;  // "<![CDATA["
  for (;;) {
    if (AtEnd()) {
      Fail(start, "the CDATA section is not closed: expected \"]]>\"");
    }
    if (LookingAt("]]>")) {
      pos_ += 3;
      return;
    }
    Append(text, ReadChar());
  }
}

// AttValue: '<' is refused; literal white space becomes a space (the
// normalisation XML requires), while character references keep theirs.
void CXmlPullParser::ReadAttributeValue(std::u16string& value) {
  if (!LookingAt("\"") && !LookingAt("'")) {
    Fail(pos_, "expected a quoted value");
  }
  const std::size_t start = pos_;
  const char quote = bytes_[pos_];
  ++pos_;
  value.clear();
  for (;;) {
    const std::size_t run = ScanRun(bytes_, pos_, kPlainValue, limits_.maxTextUnits - value.size() + 1);
    if (run != pos_) {
      AppendAscii(value, pos_, run);
      pos_ = run;
    }
    if (AtEnd()) {
      Fail(start, std::string("the value is not closed: expected ") + quote);
    }
    const char c = bytes_[pos_];
    if (c == quote) {
      ++pos_;
      return;
    }
    if (c == '<') {
      Fail(pos_, "'<' is not allowed in an attribute value: write \"&lt;\"");
    }
    if (c == '&') {
      ReadReference(value);
      continue;
    }
    const char32_t read = ReadChar();
    Append(value, IsXmlSpace(read) ? U' ' : read);
  }
}

inline void CXmlPullParser::SplitName(std::string_view qualified, std::size_t at, std::string_view* prefix,
                               std::string_view* local) const {
  std::size_t colon = 0;
  while (colon < qualified.size() && qualified[colon] != ':') {
    ++colon;
  }
  if (colon == qualified.size()) {
    *prefix = {};
    *local = qualified;
    return;
  }
  *prefix = qualified.substr(0, colon);
  *local = qualified.substr(colon + 1);
  if (prefix->empty() || local->empty() || local->find(':') != std::string_view::npos) {
    Fail(at, "the name \"" + std::string(qualified) + "\" is not a valid qualified name");
  }
}

// An element without prefix is in the default namespace, if one is bound;
// an attribute without prefix is in none.
inline std::ptrdiff_t CXmlPullParser::ResolvePrefix(std::string_view prefix, bool forElement, std::size_t at) const {
  if (prefix.empty()) {
    return forElement ? defaultBinding_ : kNoNamespace;
  }
  if (prefix == "xml") {
    return kXmlNamespace;
  }
  for (std::size_t i = bindings_.size(); i-- > 0;) {
    if (bindings_[i].prefix == prefix) {
      return static_cast<std::ptrdiff_t>(i);
    }
  }
  Fail(at, "the prefix \"" + std::string(prefix) + "\" is not declared");
}

inline std::string_view CXmlPullParser::NamespaceUri(std::ptrdiff_t index) const {
  if (index == kNoNamespace) {
    return {};
  }
  if (index == kXmlNamespace) {
    return kXmlNamespaceUri;
  }
  return bindings_[static_cast<std::size_t>(index)].uri;
}

// Resolves the names of the start tag just read; answers the element's namespace.
std::ptrdiff_t CXmlPullParser::ResolveNames(std::size_t start) {
  std::string_view prefix;
  SplitName(token_.qualifiedName, start, &prefix, &token_.localName);
  const std::ptrdiff_t elementNamespace = ResolvePrefix(prefix, true, start);
  token_.namespaceUri = NamespaceUri(elementNamespace);
  for (std::size_t i = 0; i < attributeCount_; ++i) {
    XmlAttribute& attribute = attributeStore_[i];
    SplitName(attribute.qualifiedName, attribute.offset, &prefix, &attribute.localName);
    attribute.namespaceUri = NamespaceUri(ResolvePrefix(prefix, false, attribute.offset));
    for (std::size_t j = 0; j < i; ++j) {
      if (attributeStore_[j].localName == attribute.localName &&
          attributeStore_[j].namespaceUri == attribute.namespaceUri) {
        Fail(attribute.offset, "the attribute \"" + std::string(attribute.qualifiedName) + "\" is given twice");
      }
    }
  }
  return elementNamespace;
}

void CXmlPullParser::ReadStartTag() {
  const std::size_t start = pos_;
  if (open_.size() >= limits_.maxDepth) {
    Fail(start, "elements nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
  }
  ++pos_;  // "<"
  ResetToken(XmlTokenKind::kStartElement, start);
  token_.qualifiedName = ReadName();
  const std::size_t bindingsBefore = bindings_.size();
  attributeCount_ = 0;
  for (;;) {
    const bool spaced = SkipWhitespace();
    if (AtEnd()) {
      Fail(start, "the start tag <" + std::string(token_.qualifiedName) + "> is not closed");
    }
    if (LookingAt("/>")) {
      pos_ += 2;
      pendingEnd_ = true;
      break;
    }
    if (Byte() == '>') {
      ++pos_;
      break;
    }
    if (!spaced) {
      Fail(pos_, "expected white space, \">\" or \"/>\" in the start tag <" + std::string(token_.qualifiedName) + ">");
    }
    // The attribute is read into the next free slot; a namespace
    // declaration leaves the slot free again.
    if (attributeCount_ == attributeStore_.size()) {
      attributeStore_.emplace_back();
    }
    XmlAttribute& attribute = attributeStore_[attributeCount_];
    attribute.offset = pos_;
    attribute.qualifiedName = ReadName();
    SkipWhitespace();
    if (!LookingAt("=")) {
      Fail(pos_, "expected '=' after the attribute name \"" + std::string(attribute.qualifiedName) + "\"");
    }
    ++pos_;
    SkipWhitespace();
    ReadAttributeValue(attribute.value);
    const std::string_view name = attribute.qualifiedName;
    if (name == "xmlns" || name.starts_with("xmlns:")) {
      Binding binding{name == "xmlns" ? std::string() : std::string(name.substr(6)), std::string()};
      for (char16_t c : attribute.value) {
        AppendUtf8(binding.uri, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
      }
      if (binding.prefix == "xml" || binding.prefix == "xmlns" || binding.uri == kXmlNamespaceUri ||
          binding.uri == kXmlnsNamespaceUri || (!binding.prefix.empty() && binding.uri.empty())) {
        Fail(attribute.offset, "the namespace declaration \"" + std::string(name) + "\" is not allowed");
      }
      for (std::size_t i = bindingsBefore; i < bindings_.size(); ++i) {
        if (bindings_[i].prefix == binding.prefix) {
          Fail(attribute.offset, "the attribute \"" + std::string(name) + "\" is given twice");
        }
      }
      if (binding.prefix.empty()) {
        defaultBinding_ = static_cast<std::ptrdiff_t>(bindings_.size());
      }
      bindings_.push_back(std::move(binding));
      continue;
    }
    if (attributeCount_ >= limits_.maxAttributes) {
      Fail(attribute.offset, "more than " + std::to_string(limits_.maxAttributes) + " attributes");
    }
    ++attributeCount_;
  }
  const std::ptrdiff_t elementNamespace = ResolveNames(start);
  token_.attributes = std::span<const XmlAttribute>(attributeStore_.data(), attributeCount_);
  open_.push_back(OpenElement{token_.qualifiedName, token_.localName, elementNamespace, bindingsBefore});
  state_ = State::kContent;
}

// The end of the innermost element, whose names the token holds.
inline void CXmlPullParser::EndElement() {
  pendingUnbind_ = true;
  unbindTo_ = open_.back().bindingsBefore;
  open_.pop_back();
  if (open_.empty()) {
    state_ = State::kEpilog;
  }
}

inline void CXmlPullParser::ReadEndTag() {
  const std::size_t start = pos_;
  const OpenElement& open = open_.back();
  pos_ += 2;  // "</"
  // The usual end tag repeats the start tag's name, which has been checked
  // already, and closes at once: '>' can continue no name.
  if (const std::string_view expected = open.qualifiedName;
      bytes_.size() - pos_ > expected.size() && bytes_[pos_ + expected.size()] == '>' && LookingAt(expected)) {
    pos_ += expected.size() + 1;
  } else {
    ReadEndTagName(start);
  }
  // The same name under the same bindings: resolved as the start tag was.
  ResetToken(XmlTokenKind::kEndElement, start);
  token_.qualifiedName = open.qualifiedName;
  token_.localName = open.localName;
  token_.namespaceUri = NamespaceUri(open.namespaceIndex);
  EndElement();
}

void CXmlPullParser::ReadEndTagName(std::size_t start) {
  const std::string_view name = ReadName();
  SkipWhitespace();
  if (!LookingAt(">")) {
    Fail(pos_, "expected '>' to close the end tag </" + std::string(name) + ">");
  }
  ++pos_;
  const std::string_view expected = open_.back().qualifiedName;
  if (name != expected) {
    Fail(start, "expected </" + std::string(expected) + ">, found </" + std::string(name) + ">");
  }
}

// A start or end tag where content continues with "<" and neither "<!" nor "<?".
inline void CXmlPullParser::ReadElementTag() {
  if (bytes_.size() - pos_ >= 2 && bytes_[pos_ + 1] == '/') {
    ReadEndTag();
  } else {
    ReadStartTag();
  }
}

// Content up to the next element tag.
void CXmlPullParser::ReadText() {
  ResetToken(XmlTokenKind::kText, pos_);
  std::u16string& text = token_.text;
  significant_ = false;
  for (;;) {
    const std::size_t run = ScanRun(bytes_, pos_, kPlainText, limits_.maxTextUnits - text.size() + 1);
    if (run != pos_) {
      if (!significant_) {
        for (std::size_t i = pos_; i < run; ++i) {
          if (!IsSpaceByte(bytes_[i])) {
            significant_ = true;
            token_.significantOffset = i;
            break;
          }
        }
      }
      AppendAscii(text, pos_, run);
      pos_ = run;
    }
    if (AtEnd()) {
      const std::string name(open_.back().qualifiedName);
      Fail(pos_, "the file ends inside <" + name + ">: expected </" + name + ">");
    }
    const std::size_t at = pos_;
    const unsigned char c = Byte();
    if (c == '<') {
      if (AtElementTag()) {
        return;  // an element tag ends the text
      }
      if (LookingAt("<!--")) {
        SkipComment();
      } else if (LookingAt("<![CDATA[")) {
        const std::size_t before = text.size();
        ReadCData(text);
        if (!significant_) {
          NoteSignificant(text, before, at);
        }
      } else if (LookingAt("<?")) {
        SkipProcessingInstruction();
      } else {
        FailDeclaration();  // "<!" begins nothing else
      }
    } else if (c == '&') {
      ReadReference(text);
      if (!significant_) {
        NoteSignificant(text, text.size() - 1, at);
      }
    } else if (c == ']') {
      if (LookingAt("]]>")) {
        Fail(pos_, "\"]]>\" is not allowed in text: write \"]]&gt;\"");
      }
      ++pos_;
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
inline void CXmlPullParser::ResetToken(XmlTokenKind kind, std::size_t offset) {
  token_.kind = kind;
  token_.offset = offset;
  token_.significantOffset = offset;
  token_.qualifiedName = {};
  token_.localName = {};
  token_.namespaceUri = {};
  token_.attributes = {};
  token_.text.clear();
}

// Once the text holds something besides white space, remembers where that
// began; white space needs no place, since it is allowed everywhere.
void CXmlPullParser::NoteSignificant(const std::u16string& text, std::size_t from, std::size_t at) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (!IsXmlSpace(text[i])) {
      significant_ = true;
      token_.significantOffset = at;
      return;
    }
  }
}

void CXmlPullParser::SkipToElement() {
  if (state_ != State::kContent || pendingEnd_) {
    return;
  }
  const std::size_t saved = pos_;
  SkipWhitespace();
  if (!AtElementTag()) {
    pos_ = saved;  // white space before something else: it belongs to the text
  }
}

void CXmlPullParser::TakeText(std::u16string& out) {
  if (out.empty()) {
    out.swap(token_.text);
  } else {
    out += token_.text;
  }
}

const XmlToken& CXmlPullParser::NextAfterWhitespace() {
  SkipToElement();
  return Next();
}

inline void CXmlPullParser::ApplyPendingUnbind() {
  if (!pendingUnbind_) return;
  pendingUnbind_ = false;
  if (unbindTo_ < bindings_.size()) {
    bindings_.resize(unbindTo_);
    defaultBinding_ = kNoNamespace;
    for (std::size_t i = bindings_.size(); i-- > 0;) {
      if (bindings_[i].prefix.empty()) {
        defaultBinding_ = static_cast<std::ptrdiff_t>(i);
        break;
      }
    }
  }
}

const XmlToken& CXmlPullParser::Next() {
  ApplyPendingUnbind();
  if (pendingEnd_) {
    pendingEnd_ = false;
    // The start token's names serve the end token as they are.
    token_.kind = XmlTokenKind::kEndElement;
    token_.attributes = {};
    EndElement();
    return token_;
  }
  switch (state_) {
    case State::kProlog:
      if (pos_ == bomLength_ && LookingAt("<?xml") && (bytes_.size() == pos_ + 5 || IsSpaceByte(bytes_[pos_ + 5]))) {
        ReadXmlDeclaration();
      }
      SkipMisc();
      if (AtEnd()) {
        Fail(pos_, "expected the root element, found the end of the file");
      }
      if (!LookingAt("<")) {
        Fail(pos_, "expected the root element, found text");
      }
      ReadStartTag();
      return token_;
    case State::kContent:
      if (AtElementTag()) {
        ReadElementTag();
        return token_;
      }
      ReadText();
      if (token_.text.empty()) {
        ReadElementTag();  // only comments before the next tag
      }
      return token_;
    case State::kEpilog:
      SkipMisc();
      if (!AtEnd()) {
        Fail(pos_, LookingAt("<") ? "a second root element: a document has exactly one"
                                  : "unexpected text after the root element");
      }
      state_ = State::kDone;
      [[fallthrough]];
    case State::kDone: ResetToken(XmlTokenKind::kEndOfDocument, pos_); return token_;
  }
  return token_;
}

}  // namespace host
