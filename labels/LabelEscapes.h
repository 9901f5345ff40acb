// The input conventions of the label grammars: control characters become
// two-character escapes and a literal backslash is doubled before a label is
// split; the rebuild turns escape tags back into control characters.
#pragma once

#include <string>
#include <string_view>

namespace markup {

/// Replaces, in this order, "\" by "\\", CR by "\r", LF by "\n", U+0008 by
/// "\b", U+000C by "\f", and (for menus, `escapeTab`) tab by "\t".
std::u16string EscapeControlChars(const std::u16string& text, bool escapeTab);
/// The same replacements, appending the result to `out`: for callers that
/// prepare label after label in one buffer.
void AppendEscapedControlChars(std::u16string& out, std::u16string_view text, bool escapeTab);

/// Replaces the escapes "\r", "\n", "\b" and "\f" by carriage return, line
/// feed, backspace and form feed. Nothing else changes: "\\" and "\t" stay
/// as they are (text pieces are unescaped when they are made, and string
/// tables, which use this for their escape tags, never escape the tab).
std::u16string UnescapeControlChars(const std::u16string& text);

}  // namespace markup
