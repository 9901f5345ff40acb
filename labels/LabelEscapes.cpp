// Label escapes: the preparation of a label for its grammar, and the
// reverse for escape tags on the way back into the binary.
#include "labels/LabelEscapes.h"

#include <algorithm>

namespace markup {

namespace {

// The escapes of the label grammars: a backslash and a letter for a
// backslash or a control character.
struct Escape {
  char16_t unit;
  char16_t letter;
};
constexpr Escape kEscapes[] = {{u'\\', u'\\'}, {u'\r', u'r'}, {u'\n', u'n'},
                               {u'\b', u'b'},   {u'\f', u'f'}, {u'\t', u't'}};

// The letter of the escape that stands for `c`, or 0 when `c` stays.
char16_t EscapeLetter(char16_t c, bool escapeTab) {
  if (c == u'\t' && !escapeTab) return 0;
  for (const Escape& escape : kEscapes)
    if (escape.unit == c) return escape.letter;
  return 0;
}

// The unit the escape of `letter` stands for, or 0 when a backslash and
// `letter` are no escape.
char16_t EscapedUnit(char16_t letter) {
  for (const Escape& escape : kEscapes)
    if (escape.letter == letter) return escape.unit;
  return 0;
}

// The first place at or after `from` that holds a backslash or a control
// character, the only units that may need an escape.
std::size_t NextCandidate(std::u16string_view text, std::size_t from) {
  for (; from < text.size(); ++from)
    if (text[from] == u'\\' || text[from] < 0x20) return from;
  return text.size();
}

}  // namespace

void AppendEscapedControlChars(std::u16string& out, std::u16string_view text, bool escapeTab) {
  // One pass gives the same result as the replacements in their order: only
  // the first one produces backslashes, and no later one matches them.
  std::size_t run = 0;  // the start of the units not yet copied
  for (std::size_t at = NextCandidate(text, 0); at < text.size(); at = NextCandidate(text, at + 1)) {
    const char16_t letter = EscapeLetter(text[at], escapeTab);
    if (letter == 0) continue;
    out.append(text.substr(run, at - run));
    out += u'\\';
    out += letter;
    run = at + 1;
  }
  out.append(text.substr(run));
}

std::u16string EscapeControlChars(const std::u16string& text, bool escapeTab) {
  std::u16string out;
  out.reserve(text.size());
  AppendEscapedControlChars(out, text, escapeTab);
  return out;
}

std::u16string UnescapeControlChars(const std::u16string& text) {
  // A match is a backslash and a letter and its replacement holds neither,
  // so one left-to-right pass equals the four replacements in their order.
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t control = 0;
    if (text[i] == u'\\' && i + 1 < text.size()) {
      switch (text[i + 1]) {
        case u'r': control = u'\r'; break;
        case u'n': control = u'\n'; break;
        case u'b': control = u'\b'; break;
        case u'f': control = u'\f'; break;
        default: break;
      }
    }
    if (control != 0) {
      out += control;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void AppendUnescapedLabel(std::u16string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i] == u'\\' && i + 1 < text.size() ? EscapedUnit(text[i + 1]) : 0;
    if (unit != 0) {
      out += unit;
      ++i;
    } else {
      out += text[i];
    }
  }
}

void AppendUndoubled(std::u16string& out, std::u16string_view text, std::u16string_view pairs) {
  std::size_t run = 0;  // the start of the units not yet copied
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char16_t c = text[i];
    if (text[i + 1] != c || pairs.find(c) == std::u16string_view::npos) continue;
    out.append(text.substr(run, i + 1 - run));
    run = ++i + 1;
  }
  out.append(text.substr(run));
}

void DoubleEvery(std::u16string& text, char16_t unit) {
  const std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), unit));
  if (count == 0) return;
  std::u16string doubled;
  doubled.reserve(text.size() + count);
  for (char16_t c : text) {
    doubled += c;
    if (c == unit) doubled += c;
  }
  text = std::move(doubled);
}

std::string LowBytes(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) narrow.push_back(static_cast<char>(c & 0xFF));
  return narrow;
}

}  // namespace markup
