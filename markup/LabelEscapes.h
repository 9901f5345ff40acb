// The input conventions of the label grammars: control characters become
// two-character escapes and a literal backslash is doubled before a label is
// split; the reverse when a label is rebuilt.
#pragma once

#include <string>

namespace markup {

/// Replaces, in this order, "\" by "\\", CR by "\r", LF by "\n", U+0008 by
/// "\b", U+000C by "\f", and (for menus) tab by "\t".
std::u16string EscapeControlChars(const std::u16string& text, bool escapeTab);

/// The reverse of EscapeControlChars: "\\" to "\", "\r", "\n", "\b", "\f"
/// and "\t" to their characters; any other backslash stays.
std::u16string UnescapeControlChars(const std::u16string& text);

}  // namespace markup
