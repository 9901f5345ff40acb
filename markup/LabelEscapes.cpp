// Label escapes: the preparation of a label for its grammar, and the
// reverse for escape tags on the way back into the binary.
#include "markup/LabelEscapes.h"

#include <algorithm>

namespace markup {

std::u16string EscapeControlChars(const std::u16string& text, bool escapeTab) {
  // One pass gives the same result as the replacements in their order: only
  // the first one produces backslashes, and no later one matches them.
  // Most labels hold nothing to escape.
  const bool plain = std::none_of(text.begin(), text.end(), [escapeTab](char16_t c) {
    // Every character to escape is below the backslash's code.
    if (c > u'\\') return false;
    return c == u'\\' || c == u'\r' || c == u'\n' || c == u'\b' || c == u'\f' || (escapeTab && c == u'\t');
  });
  if (plain) return text;
  std::u16string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t run = 0;  // the start of the characters not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c > u'\\') continue;
    char16_t letter = 0;
    switch (c) {
      case u'\\': letter = u'\\'; break;
      case u'\r': letter = u'r'; break;
      case u'\n': letter = u'n'; break;
      case u'\b': letter = u'b'; break;
      case u'\f': letter = u'f'; break;
      case u'\t':
        if (escapeTab) letter = u't';
        break;
      default: break;
    }
    if (letter == 0) continue;
    out.append(text, run, i - run);
    out += u'\\';
    out += letter;
    run = i + 1;
  }
  out.append(text, run, text.size() - run);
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

}  // namespace markup
