#include "previewer/HtmlText.h"

namespace previewer {

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r': break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// The length of the UTF-8 character that starts at `i`.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  std::size_t n = 1;
  while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

std::string LabelHtml(std::string_view text, bool prefix) {
  if (!prefix) return Escape(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&' || i + 1 >= text.size()) {
      const std::size_t n = CharacterLength(text, i);
      out += Escape(text.substr(i, n));
      i += n - 1;
      continue;
    }
    if (text[i + 1] == '&') {
      out += "&amp;";
      ++i;
      continue;
    }
    const std::size_t n = CharacterLength(text, i + 1);
    out += "<u class=\"hotkey\">" + Escape(text.substr(i + 1, n)) + "</u>";
    i += n;
  }
  return out;
}

std::string PlainLabel(std::string_view text, bool prefix) {
  if (!prefix) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace previewer
