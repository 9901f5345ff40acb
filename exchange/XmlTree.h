// A small tree of an exchange file's XML, read with the document's strict
// pull parser: the formats' readers walk elements rather than tokens.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/document/CXmlPullParser.h"

namespace exchange {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

struct XmlElement {
  std::string namespaceUri;
  std::string name;  ///< the local name
  struct Attribute {
    std::string namespaceUri, name;
    std::u16string value;
  };
  std::vector<Attribute> attributes;
  /// Texts and elements in order.
  std::vector<std::variant<std::u16string, std::unique_ptr<XmlElement>>> children;
  /// The line of its start tag, for messages.
  std::uint64_t line = 0;

  /// The attribute in no namespace (or in `namespaceUri`); nothing when absent.
  std::optional<std::u16string> Attribute(std::string_view attributeName, std::string_view inNamespace = {}) const;
  /// The child elements named `childName` in this element's namespace.
  std::vector<const XmlElement*> Children(std::string_view childName) const;
};

/// Reads the file's bytes into a tree; throws host::CDocumentError with the
/// place of a fault.
std::unique_ptr<XmlElement> ReadXmlTree(std::string_view bytes, const std::string& fileName);

/// `text` escaped for XML element content or a quoted attribute, in UTF-8.
std::string XmlEscaped(std::u16string_view text);
/// Whether XML 1.0 can carry every unit of `text`.
bool XmlCanCarry(std::u16string_view text);

}  // namespace exchange
