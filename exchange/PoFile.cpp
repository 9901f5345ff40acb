// Writing and reading gettext PO files.
//
// Strings are C strings in UTF-8: "\\", "\"", the escapes \n \t \r \a \b
// \f \v, other control characters in octal. A text with a line feed is
// written one line per line feed, as gettext writes it.
#include "exchange/PoFile.h"

#include <cstdio>

#include "exchange/CExchangeError.h"
#include "exchange/LabelText.h"
#include "platform/CodePages.h"

namespace exchange {

namespace {

// Turns a bilingual document into gettext PO text and reads such text back into a translation
// import. WritePo takes the places from LocateSegments and writes an entry for each, keyed by the
// segment identifier in msgctxt. ReadPo pulls entries from a line-based reader, finds the segment
// by that key and compares the msgid with the same BinaryText form that was written. It then hands
// the msgstr on as pieces. Quoting on the way out and unquoting on the way in must stay a matching
// pair, or unchanged texts would no longer compare equal.
std::string Utf8(std::u16string_view text) {
  return platform::CodePages::ToUtf8(text);
}

// A high surrogate directly followed by a low one is stepped over as a pair; any other surrogate
// is unpaired. D83D DE00 passes, while DE00 alone or D83D at the end of the text returns true.
bool HasUnpairedSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ++i;
    else if (text[i] >= 0xD800 && text[i] <= 0xDFFF)
      return true;
  }
  return false;
}

std::string Quoted(std::string_view utf8) {
  std::string out = "\"";
  // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up go out unchanged; as negative
  // values they would pass the test for control characters.
  for (unsigned char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\v': out += "\\v"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char octal[8];
          // Three digits are written even for small values because the reader takes up to three.
          // Byte 1 followed by the digit 2 becomes \0012, which reads back as byte 1 and then "2".
          std::snprintf(octal, sizeof octal, "\\%03o", c);
          out += octal;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// `keyword "text"`, split after each line feed as gettext does.
std::string Field(const char* keyword, std::u16string_view text) {
  const std::string utf8 = Utf8(text);
  const std::size_t lf = utf8.find('\n');
  // A text whose only line feed is its last character still fits on the keyword's line.
  if (lf == std::string::npos || lf + 1 == utf8.size()) return std::string(keyword) + " " + Quoted(utf8) + "\n";
  std::string out = std::string(keyword) + " \"\"\n";
  std::size_t from = 0;
  while (from < utf8.size()) {
    const std::size_t end = utf8.find('\n', from);
    // The line feed stays with the piece it ends: "a\nb" gives an empty string beside the keyword,
    // then "a\n", then "b".
    const std::size_t to = end == std::string::npos ? utf8.size() : end + 1;
    out += Quoted(std::string_view(utf8).substr(from, to - from)) + "\n";
    from = to;
  }
  return out;
}

// PO language names separate the region with an underscore, so "pt-BR" becomes "pt_BR".
std::string PoLanguage(std::string tag) {
  for (char& c : tag)
    if (c == '-') c = '_';
  return tag;
}

}  // namespace

std::string WritePo(const host::CBilingualDocument& document, const ExchangeHeader& header, bool asTemplate) {
  std::string out = "# The texts of " + header.original + ", for translation.\n";
  // The header is the entry with an empty msgid. It has no msgctxt, which is how ReadPo tells it
  // from a segment.
  out += "msgid \"\"\nmsgstr \"\"\n";
  out += Quoted("Project-Id-Version: " + header.original + "\n") + "\n";
  // Filled by the translator's tool; present so that gettext's header check passes.
  out += "\"PO-Revision-Date: \\n\"\n\"Last-Translator: \\n\"\n\"Language-Team: \\n\"\n";
  out += "\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  out += "\"Content-Transfer-Encoding: 8bit\\n\"\n";
  if (!header.targetLanguage.empty() && !asTemplate)
    out += Quoted("Language: " + PoLanguage(header.targetLanguage) + "\n") + "\n";
  out += Quoted("X-Source-Language: " + header.sourceLanguage + "\n") + "\n";
  for (const SegmentPlace& place : LocateSegments(document)) {
    const auto& segment = std::get<host::DocumentSegment>(document.events[place.event]);
    const std::u16string source = BinaryText(segment.source, place.kind);
    const std::u16string target =
        segment.target && !asTemplate ? BinaryText(*segment.target, place.kind) : std::u16string();
    // Checked before the conversion to UTF-8, which has no form for a lone surrogate. The throw
    // abandons the whole output, not just this entry.
    if (HasUnpairedSurrogate(source) || HasUnpairedSurrogate(target))
      throw CExchangeError("segment " + place.id + ": a text holds an unpaired surrogate, which PO cannot carry");
    out += "\n#. " + std::string(ResourceKindName(place.kind)) + ", " + place.element + "\n";
    if (!place.controlClass.empty()) {
      out += "#. control: " + place.controlClass;
      if (place.width && place.height)
        out += ", " + std::to_string(*place.width) + " x " + std::to_string(*place.height) + " dialog units";
      out += "\n";
    }
    if (place.lengthLimit) out += "#. at most " + std::to_string(*place.lengthLimit) + " characters\n";
    std::string flags;
    // An empty target is never marked fuzzy, so a template carries no such flag. Each flag brings
    // its own leading comma, giving "#, fuzzy, c-format" once the "#" is put in front.
    if (segment.review && !target.empty()) flags += ", fuzzy";
    if (IsCFormat(segment.source)) flags += ", c-format";
    if (!flags.empty()) out += "#" + flags + "\n";
    out += "msgctxt " + Quoted(place.id) + "\n";
    out += Field("msgid", source);
    out += Field("msgstr", target);
  }
  return out;
}

namespace {

// Pull reader over the bytes: each call of Next gathers one entry. Both the bytes and the file
// name are only referred to, so they must outlive the reader.
class CPoReader {
 public:
  CPoReader(std::string_view bytes, const std::string& fileName) : bytes_(bytes), fileName_(fileName) {}

  struct Entry {
    std::uint64_t line = 0;
    bool fuzzy = false;
    bool hasContext = false;
    std::string context, id, str;
  };

  /// The next entry; false at the end.
  bool Next(Entry& entry) {
    entry = Entry{};
    // The string that the last keyword opened; continuation lines are appended to it.
    std::string* open = nullptr;
    bool any = false;
    while (pos_ < bytes_.size()) {
      const std::size_t start = pos_;
      std::string_view line = ReadLine();
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
      if (line.empty()) {
        if (any) return true;
        continue;
      }
      if (line[0] == '#') {
        if (any && open == &entry.str) {
          // A comment after msgstr starts the next entry.
          pos_ = start;
          --line_;
          return true;
        }
        if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) entry.fuzzy = true;
        continue;
      }
      if (line[0] == '"') {
        if (!open) Fail("a string continues no keyword");
        *open += String(line);
        continue;
      }
      const std::size_t space = line.find(' ');
      const std::string_view keyword = line.substr(0, space);
      if (space == std::string_view::npos) Fail("a keyword without its string");
      // Entries need no blank line between them: a msgctxt or msgid after a msgstr begins the next
      // one.
      if ((keyword == "msgctxt" || keyword == "msgid") && any && open == &entry.str) {
        pos_ = start;
        --line_;
        return true;
      }
      if (!any) entry.line = line_;
      any = true;
      if (keyword == "msgctxt") {
        open = &entry.context;
        entry.hasContext = true;
      } else if (keyword == "msgid") {
        open = &entry.id;
      } else if (keyword == "msgstr" || keyword == "msgstr[0]") {
        open = &entry.str;
      } else if (keyword == "msgid_plural" || keyword.starts_with("msgstr[")) {
        // Further plural forms are still checked for valid quoting, but their text goes to a
        // member that no entry exposes.
        open = &plural_;
      } else {
        Fail("unknown keyword " + std::string(keyword));
      }
      open->clear();
      *open += String(line.substr(space + 1));
    }
    // The last entry may end with the input instead of a blank line.
    return any;
  }

  [[noreturn]] void Fail(const std::string& problem) const {
    throw CExchangeError(fileName_ + ":" + std::to_string(line_) + ": " + problem);
  }

 private:
  std::string_view ReadLine() {
    const std::size_t end = bytes_.find('\n', pos_);
    const std::size_t to = end == std::string_view::npos ? bytes_.size() : end;
    std::string_view line = bytes_.substr(pos_, to - pos_);
    pos_ = end == std::string_view::npos ? bytes_.size() : end + 1;
    ++line_;
    // Accepts files with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  // A quoted C string.
  std::string String(std::string_view quoted) const {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') Fail("a string must stand in quotes");
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
      char c = quoted[i];
      if (c == '"') Fail("an unescaped quote inside a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // After the step, i stands on the closing quote if the backslash was the last character
      // inside, so there is nothing left to escape.
      if (++i + 1 > quoted.size() - 1) Fail("a string ends in a backslash");
      c = quoted[i];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default:
          if (c >= '0' && c <= '7') {
            int value = 0;
            for (int k = 0; k < 3 && i + 1 < quoted.size() && quoted[i] >= '0' && quoted[i] <= '7'; ++k, ++i)
              value = value * 8 + (quoted[i] - '0');
            // The digit loop stops one past the last digit, and the outer loop advances again;
            // without this step the character after the escape would be lost.
            --i;
            out += static_cast<char>(value);
          } else {
            Fail(std::string("an unknown escape \\") + c);
          }
      }
    }
    return out;
  }

  std::string_view bytes_;
  const std::string& fileName_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 0;
  std::string plural_;
};

}  // namespace

PoReadCounts ReadPo(std::string_view bytes, const std::string& fileName, bool takeFuzzy, CTranslationImport& import) {
  PoReadCounts counts;
  CPoReader reader(bytes, fileName);
  CPoReader::Entry entry;
  while (reader.Next(entry)) {
    if (!entry.hasContext) continue;  // the header, or an entry of no segment of ours
    const auto found = import.Find(entry.context);
    // An identifier the document doesn't have is passed over, not treated as an error.
    if (!found) continue;
    const ResourceKind kind = found->place->kind;
    // Compared before the checks for empty and fuzzy entries, so a changed source text is refused
    // even where the entry has no translation to take.
    if (platform::CodePages::FromUtf8(entry.id) != BinaryText(found->segment->source, kind))
      import.Refuse(entry.line, entry.context, "its msgid is not the document's source text");
    // An empty msgstr means untranslated: nothing is filled in, and it isn't counted as a skipped
    // fuzzy entry.
    if (entry.str.empty()) continue;
    if (entry.fuzzy && !takeFuzzy) {
      ++counts.fuzzySkipped;
      continue;
    }
    import.Fill(entry.context,
                FromBinaryText(platform::CodePages::FromUtf8(entry.str), found->segment->source, kind), entry.fuzzy);
  }
  return counts;
}

}  // namespace exchange
