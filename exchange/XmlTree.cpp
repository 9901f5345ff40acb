// Reading an exchange file into a tree of elements.
#include "exchange/XmlTree.h"

#include "host/document/Utf8.h"
#include "platform/CodePages.h"

namespace exchange {

// Turns the pull parser's tokens into a tree that owns its nodes, finds attributes and children in
// it, and prepares text for output. Lookups match the namespace exactly, so a tool's own prefixed
// attribute is not taken for one of the format's. Escaping does not test whether XML allows a
// character; a caller has to ask XmlCanCarry first.
std::optional<std::u16string> XmlElement::Attribute(std::string_view attributeName,
                                                    std::string_view inNamespace) const {
  for (const auto& attribute : attributes)
    if (attribute.name == attributeName && attribute.namespaceUri == inNamespace) return attribute.value;
  return std::nullopt;
}

// Direct children only, in document order. The pointers are borrowed and last as long as the tree.
std::vector<const XmlElement*> XmlElement::Children(std::string_view childName) const {
  std::vector<const XmlElement*> found;
  for (const auto& child : children)
    if (const auto* element = std::get_if<std::unique_ptr<XmlElement>>(&child))
      if ((*element)->name == childName && (*element)->namespaceUri == namespaceUri) found.push_back(element->get());
  return found;
}

std::unique_ptr<XmlElement> ReadXmlTree(std::string_view bytes, const std::string& fileName) {
  host::CXmlPullParser parser(bytes, fileName);
  std::unique_ptr<XmlElement> root;
  // The path from the root to the innermost open element; the last entry receives the next text or
  // child.
  std::vector<XmlElement*> open;
  for (;;) {
    const host::XmlToken& token = parser.Next();
    switch (token.kind) {
      case host::XmlTokenKind::kStartElement: {
        auto element = std::make_unique<XmlElement>();
        element->namespaceUri = token.namespaceUri;
        element->name = token.localName;
        element->line = parser.PositionOf(token.offset).line;
        for (const host::XmlAttribute& attribute : token.attributes)
          element->attributes.push_back({std::string(attribute.namespaceUri), std::string(attribute.localName),
                                         attribute.value});
        // Taken before the move: the element stays at its address when its owner changes or the
        // list of children grows.
        XmlElement* raw = element.get();
        if (open.empty())
          root = std::move(element);
        else
          open.back()->children.emplace_back(std::move(element));
        open.push_back(raw);
        break;
      }
      case host::XmlTokenKind::kEndElement: open.pop_back(); break;
      case host::XmlTokenKind::kText:
        // Text outside the root element is dropped.
        if (!open.empty()) {
          std::u16string text;
          parser.TakeText(text);
          open.back()->children.emplace_back(std::move(text));
        }
        break;
      case host::XmlTokenKind::kEndOfDocument: return root;
    }
  }
}

std::string XmlEscaped(std::u16string_view text) {
  std::string out;
  std::size_t plain = 0;
  // Writes the stretch before an escaped character and steps over that character. For "a<b",
  // flush(1) writes "a" and sets plain to 2; the last flush writes "b".
  auto flush = [&](std::size_t to) {
    out += platform::CodePages::ToUtf8(text.substr(plain, to - plain));
    plain = to + 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case u'<': escape = "&lt;"; break;
      case u'>': escape = "&gt;"; break;
      case u'&': escape = "&amp;"; break;
      case u'"': escape = "&quot;"; break;
      // Written as references because a parser turns a literal tab or line break in an attribute
      // into a blank, and a literal carriage return in content into a line feed.
      case u'\t': escape = "&#x9;"; break;
      case u'\n': escape = "&#xA;"; break;
      case u'\r': escape = "&#xD;"; break;
      default: continue;
    }
    flush(i);
    out += escape;
  }
  flush(text.size());
  return out;
}

/// Whether XML 1.0 can carry every unit of `text` (no C0 control but tab,
/// line feed and carriage return; no U+FFFE, U+FFFF; no unpaired surrogate).
bool XmlCanCarry(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // Steps over the low half of the pair, which would otherwise be refused as unpaired on the
      // next round.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace exchange
