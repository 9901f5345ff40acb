// The .vqd writer. Texts are written so that a conforming XML reader gives
// back the same UTF-16 units: markup characters as entities; tab, line feed
// and carriage return as character references (so line-end normalisation
// cannot touch them and every event stays on one line); units XML cannot
// carry at all (other C0 controls, U+FFFE, U+FFFF, unpaired surrogates) as
// <c u="XXXX"/> elements inside the text.
#include "host/document/DocumentWriter.h"

#include <cstdio>
#include <stdexcept>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentFormat.h"
#include "host/document/Utf8.h"
#include "platform/FileSystem.h"

namespace host {

namespace {

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// A unit XML 1.0 cannot carry, not even as a character reference.
bool IsUnrepresentable(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

std::string Hex4(char16_t c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
  return buffer;
}

// Walks `text` as characters: a surrogate pair is one character, every
// other unit one of its own. `emit(codePoint, unit, representable)`.
template <class Emit>
void ForEachCharacter(std::u16string_view text, Emit emit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      emit(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), c, true);
      ++i;
    } else {
      emit(c, c, !IsUnrepresentable(c) && !IsHighSurrogate(c) && !IsLowSurrogate(c));
    }
  }
}

// Printable ASCII other than the three markup characters goes out as it is.
// Appends units known to be ASCII, without a temporary string.
void AppendAscii(std::string& out, std::u16string_view units) {
  const std::size_t at = out.size();
  out.resize(at + units.size());
  for (std::size_t i = 0; i < units.size(); ++i) out[at + i] = static_cast<char>(units[i]);
}

bool IsPlainAscii(char16_t c) {
  return c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&';
}

void AppendContent(std::string& out, std::u16string_view text) {
  // Runs of plain ASCII go out at once; the markup characters and the
  // layout controls, which every tag and indent holds, are handled in line;
  // only the rest is walked as characters.
  out.reserve(out.size() + text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t plain = i;
    while (plain < text.size() && IsPlainAscii(text[plain])) ++plain;
    AppendAscii(out, text.substr(i, plain - i));
    i = plain;
    if (i == text.size()) break;
    switch (text[i]) {
      case u'<':
        out += "&lt;";
        ++i;
        continue;
      case u'>':
        out += "&gt;";
        ++i;
        continue;
      case u'&':
        out += "&amp;";
        ++i;
        continue;
      case u'\t':
        out += "&#x9;";
        ++i;
        continue;
      case u'\n':
        out += "&#xA;";
        ++i;
        continue;
      case u'\r':
        out += "&#xD;";
        ++i;
        continue;
      default: break;
    }
    // One character (a surrogate pair, or a unit of its own).
    const std::size_t length = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    ForEachCharacter(text.substr(i, length), [&](char32_t c, char16_t unit, bool representable) {
      if (!representable)
        out += "<c u=\"" + Hex4(unit) + "\"/>";
      else
        AppendUtf8(out, c);
    });
    i += length;
  }
}

// ` name="value"`, and ` name-utf16="..."` beside it when the value holds
// units an attribute cannot carry.
void AppendAttribute(std::string& out, std::string_view name, std::u16string_view value) {
  bool exact = true;
  out += ' ';
  out += name;
  out += "=\"";
  std::size_t plain = 0;
  while (plain < value.size() && IsPlainAscii(value[plain]) && value[plain] != '"') ++plain;
  AppendAscii(out, value.substr(0, plain));
  ForEachCharacter(value.substr(plain), [&](char32_t c, char16_t, bool representable) {
    if (!representable) {
      exact = false;
      AppendUtf8(out, 0xFFFD);
      return;
    }
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: AppendUtf8(out, c);
    }
  });
  out += '"';
  if (exact) {
    return;
  }
  out += ' ';
  out += name;
  out += format::kUnitsSuffix;
  out += "=\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i > 0) {
      out += ' ';
    }
    out += Hex4(value[i]);
  }
  out += '"';
}

void AppendTag(std::string& out, const DocumentTag& tag) {
  // The kind is one of four plain words: no escaping to do.
  out += "<tag ";
  out += format::kKindAttribute;
  out += "=\"";
  out += TagKindName(tag.kind);
  out += '"';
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
    if (const auto* text = std::get_if<DocumentText>(&piece)) {
      AppendText(out, *text);
    } else {
      const DocumentTag& tag = std::get<DocumentTag>(piece);
      if (tag.kind != DocumentTagKind::kInline) {
        throw std::invalid_argument("a segment holds only text and inline tags");
      }
      AppendTag(out, tag);
    }
  }
  out += "</";
  out += element;
  out += '>';
}

}  // namespace

void AppendDocumentHeader(std::string& out, std::u16string_view sourcePath,
                          std::optional<std::int32_t> targetLanguage) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document xmlns=\"";
  out += format::kNamespace;
  out += '"';
  AppendAttribute(out, format::kSourceAttribute, sourcePath);
  if (targetLanguage) {
    out += ' ';
    out += format::kTargetLanguageAttribute;
    out += "=\"" + std::to_string(*targetLanguage) + "\"";
  }
  out += ">\n";
}

void AppendDocumentEvent(std::string& out, const DocumentEvent& event) {
  if (const auto* tag = std::get_if<DocumentTag>(&event)) {
    AppendTag(out, *tag);
  } else if (const auto* text = std::get_if<DocumentText>(&event)) {
    AppendText(out, *text);
  } else {
    const DocumentSegment& segment = std::get<DocumentSegment>(event);
    out += "<segment>";
    AppendPieces(out, format::kSourceElement, segment.source);
    if (segment.target) {
      AppendPieces(out, format::kTargetElement, *segment.target);
    }
    out += "</segment>";
  }
  out += '\n';
}

void AppendDocumentTrailer(std::string& out) {
  out += "</document>\n";
}

std::string WriteDocument(const CBilingualDocument& document) {
  std::string out;
  AppendDocumentHeader(out, document.sourcePath, document.targetLanguage);
  for (const DocumentEvent& event : document.events) AppendDocumentEvent(out, event);
  AppendDocumentTrailer(out);
  return out;
}

void SaveDocument(const CBilingualDocument& document, const std::string& path) {
  CDocumentFileWriter writer(path, document.sourcePath, document.targetLanguage);
  for (const DocumentEvent& event : document.events) writer.Write(event);
  writer.Commit();
}

CDocumentFileWriter::CDocumentFileWriter(std::string path, std::u16string_view sourcePath,
                                         std::optional<std::int32_t> targetLanguage)
    : path_(std::move(path)), file_(platform::AtomicFile::CreateBeside(path_)) {
  if (!file_) throw CDocumentError::ForLastError(path_, "create the document");
  AppendDocumentHeader(buffer_, sourcePath, targetLanguage);
}

CDocumentFileWriter::~CDocumentFileWriter() = default;

void CDocumentFileWriter::Write(const DocumentEvent& event) {
  AppendDocumentEvent(buffer_, event);
  if (buffer_.size() >= kFlushSize) Flush();
}

void CDocumentFileWriter::Flush() {
  if (!file_->Write(reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size()))
    throw CDocumentError::ForLastError(path_, "write the document");
  buffer_.clear();
}

void CDocumentFileWriter::Commit() {
  AppendDocumentTrailer(buffer_);
  Flush();
  if (!file_->Commit(0644)) throw CDocumentError::ForLastError(path_, "write the document");
}

}  // namespace host
