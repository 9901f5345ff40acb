// The .vqd writer. Texts are written so that a conforming XML reader gives
// back the same UTF-16 units: markup characters as entities; tab, line feed
// and carriage return as character references (so line-end normalisation
// cannot touch them and every event stays on one line); units XML cannot
// carry at all (other C0 controls, U+FFFE, U+FFFF, unpaired surrogates) as
// <c u="XXXX"/> elements inside the text.
#include "host/document/DocumentWriter.h"

#include "platform/FileSystem.h"

#include <array>
#include <stdexcept>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentFormat.h"
#include "host/document/Utf8.h"

namespace host {

namespace {

// The formatted lines go to the file in pieces of about this size, so that
// a document of any size costs a small buffer and few writes.
constexpr std::size_t kWriteBytes = std::size_t{64} << 10;

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// A unit XML 1.0 cannot carry, not even as a character reference.
bool IsUnrepresentable(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// Which ASCII units go out as they are: the printable ones but those that
// must be escaped where the text goes. Every other unit takes one of the
// slower cases below.
struct PlainAscii {
  bool units[128] = {};
  constexpr explicit PlainAscii(std::u16string_view escaped) {
    for (char16_t c = 0x20; c < 0x7F; ++c) units[c] = escaped.find(c) == std::u16string_view::npos;
  }
  bool operator()(char16_t c) const { return c < 128 && units[c]; }
};
constexpr PlainAscii kPlainInContent(u"<>&");
constexpr PlainAscii kPlainInAttribute(u"<>&\"");

// The entity or character reference of a unit that has one in both
// content and attributes; empty for any other.
std::string_view EscapeOf(char16_t c) {
  switch (c) {
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'&': return "&amp;";
    case u'\t': return "&#x9;";
    case u'\n': return "&#xA;";
    case u'\r': return "&#xD;";
    default: return {};
  }
}

void AppendHex4(std::string& out, char16_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char hex[4] = {kDigits[(c >> 12) & 0xF], kDigits[(c >> 8) & 0xF], kDigits[(c >> 4) & 0xF], kDigits[c & 0xF]};
  out.append(hex, 4);
}

// The code point of a surrogate pair.
char32_t PairOf(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

bool StartsPair(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
}

// The end of the run of plain units from `i`, which is appended to `out`
// at once: most of a document's text is such runs, a byte a unit.
std::size_t AppendPlainRun(std::string& out, std::u16string_view text, std::size_t i, const PlainAscii& plain) {
  std::size_t end = i;
  while (end < text.size() && plain(text[end])) ++end;
  if (end == i) return end;
  const std::size_t at = out.size();
  out.resize(at + (end - i));
  char* to = out.data() + at;
  for (std::size_t k = i; k < end; ++k) *to++ = static_cast<char>(text[k]);
  return end;
}

// Element content: the text of a tag or text element.
void AppendContent(std::string& out, std::u16string_view text) {
  std::size_t i = 0;
  while ((i = AppendPlainRun(out, text, i, kPlainInContent)) < text.size()) {
    const char16_t c = text[i];
    if (const std::string_view escape = EscapeOf(c); !escape.empty()) {
      out += escape;
      ++i;
    } else if (StartsPair(text, i)) {
      AppendUtf8(out, PairOf(c, text[i + 1]));
      i += 2;
    } else if (IsUnrepresentable(c) || IsSurrogate(c)) {
      out += "<c u=\"";
      AppendHex4(out, c);
      out += "\"/>";
      ++i;
    } else {
      AppendUtf8(out, c);
      ++i;
    }
  }
}

// ` name="value"`, and ` name-utf16="..."` beside it when the value holds
// units an attribute cannot carry.
void AppendAttribute(std::string& out, std::string_view name, std::u16string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  bool exact = true;
  std::size_t i = 0;
  while ((i = AppendPlainRun(out, value, i, kPlainInAttribute)) < value.size()) {
    const char16_t c = value[i];
    if (c == u'"') {
      out += "&quot;";
      ++i;
    } else if (const std::string_view escape = EscapeOf(c); !escape.empty()) {
      out += escape;
      ++i;
    } else if (StartsPair(value, i)) {
      AppendUtf8(out, PairOf(c, value[i + 1]));
      i += 2;
    } else if (IsUnrepresentable(c) || IsSurrogate(c)) {
      exact = false;
      AppendUtf8(out, 0xFFFD);
      ++i;
    } else {
      AppendUtf8(out, c);
      ++i;
    }
  }
  out += '"';
  if (exact) return;
  out += ' ';
  out += name;
  out += format::kUnitsSuffix;
  out += "=\"";
  for (std::size_t k = 0; k < value.size(); ++k) {
    if (k > 0) out += ' ';
    AppendHex4(out, value[k]);
  }
  out += '"';
}

// `<tag kind="..."` for each of the four kinds, made once: the kind is a
// plain word, with no escaping to do, and every tag line starts so.
const std::string& TagOpening(DocumentTagKind kind) {
  static const std::array<std::string, 4> kOpenings = [] {
    std::array<std::string, 4> openings;
    for (DocumentTagKind k :
         {DocumentTagKind::kStart, DocumentTagKind::kEnd, DocumentTagKind::kStandalone, DocumentTagKind::kInline}) {
      std::string& opening = openings[static_cast<std::size_t>(k)];
      opening = "<tag ";
      opening += format::kKindAttribute;
      opening += "=\"";
      opening += TagKindName(k);
      opening += '"';
    }
    return openings;
  }();
  return kOpenings[static_cast<std::size_t>(kind)];
}

void AppendTag(std::string& out, const DocumentTag& tag) {
  out += TagOpening(tag.kind);
  AppendAttribute(out, format::kNameAttribute, tag.name);
  out += '>';
  AppendContent(out, tag.text);
  out += "</tag>";
}

void AppendText(std::string& out, const DocumentText& text) {
  out += "<text>";
  AppendContent(out, text.text);
  out += "</text>";
}

void AppendPieces(std::string& out, std::string_view element, const SegmentPieces& pieces) {
  out += '<';
  out += element;
  out += '>';
  for (const SegmentPiece& piece : pieces) {
    if (const auto* text = std::get_if<DocumentText>(&piece))
      AppendText(out, *text);
    else
      AppendTag(out, std::get<DocumentTag>(piece));
  }
  out += "</";
  out += element;
  out += '>';
}

void CheckPieces(const SegmentPieces& pieces) {
  for (const SegmentPiece& piece : pieces)
    if (const auto* tag = std::get_if<DocumentTag>(&piece); tag && tag->kind != DocumentTagKind::kInline)
      throw std::invalid_argument("a segment holds only text and inline tags");
}

// The event's line. A segment is checked whole before anything of it is
// written.
void AppendEvent(std::string& out, const DocumentEvent& event) {
  if (const auto* tag = std::get_if<DocumentTag>(&event)) {
    AppendTag(out, *tag);
  } else if (const auto* text = std::get_if<DocumentText>(&event)) {
    AppendText(out, *text);
  } else {
    const DocumentSegment& segment = std::get<DocumentSegment>(event);
    CheckPieces(segment.source);
    if (segment.target) CheckPieces(*segment.target);
    out += "<segment";
    if (segment.review) {
      out += ' ';
      out += format::kReviewAttribute;
      out += "=\"";
      out += format::kReviewYes;
      out += '"';
    }
    out += '>';
    AppendPieces(out, format::kSourceElement, segment.source);
    if (segment.target) AppendPieces(out, format::kTargetElement, *segment.target);
    out += "</segment>";
  }
  out += '\n';
}

void AppendLanguage(std::string& out, std::string_view name, std::optional<std::int32_t> language) {
  if (!language) return;
  out += ' ';
  out += name;
  out += "=\"" + std::to_string(*language) + "\"";
}

void AppendHeader(std::string& out, std::u16string_view sourcePath, std::optional<std::int32_t> targetLanguage,
                  std::optional<std::int32_t> sourceLanguage) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document xmlns=\"";
  out += format::kNamespace;
  out += '"';
  AppendAttribute(out, format::kSourceAttribute, sourcePath);
  AppendLanguage(out, format::kSourceLanguageAttribute, sourceLanguage);
  AppendLanguage(out, format::kTargetLanguageAttribute, targetLanguage);
  out += ">\n";
}

constexpr std::string_view kTrailer = "</document>\n";

}  // namespace

std::string WriteDocument(const CBilingualDocument& document) {
  std::string out;
  AppendHeader(out, document.sourcePath, document.targetLanguage, document.sourceLanguage);
  for (const DocumentEvent& event : document.events) AppendEvent(out, event);
  out += kTrailer;
  return out;
}

void SaveDocument(const CBilingualDocument& document, const std::string& path) {
  CDocumentFileWriter writer(path, document.sourcePath, document.targetLanguage, platform::AtomicFile::Flush::Yes,
                             document.sourceLanguage);
  for (const DocumentEvent& event : document.events) writer.Write(event);
  writer.Commit();
}

CDocumentFileWriter::CDocumentFileWriter(std::string path, std::u16string_view sourcePath,
                                         std::optional<std::int32_t> targetLanguage, platform::AtomicFile::Flush flush,
                                         std::optional<std::int32_t> sourceLanguage)
    : path_(std::move(path)), flush_(flush), file_(platform::AtomicFile::CreateBeside(path_)) {
  if (!file_) throw CDocumentError::ForLastError(path_, "create the document");
  pending_.reserve(2 * kWriteBytes);
  // The header goes out with the first events, in the same write.
  AppendHeader(pending_, sourcePath, targetLanguage, sourceLanguage);
}

void CDocumentFileWriter::Write(const DocumentEvent& event) {
  AppendEvent(pending_, event);
  if (pending_.size() >= kWriteBytes) WriteOut();
}

void CDocumentFileWriter::WriteOut() {
  if (!file_->Write(reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()))
    throw CDocumentError::ForLastError(path_, "write the document");
  pending_.clear();
}

void CDocumentFileWriter::Commit() {
  pending_ += kTrailer;
  WriteOut();
  // An existing document keeps its mode; a new one honours the umask.
  if (!file_->Commit(platform::ModeForReplacing(path_), platform::AtomicFile::Existing::Replace, flush_))
    throw CDocumentError::ForLastError(path_, "write the document");
}

}  // namespace host
