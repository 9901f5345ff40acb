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

/// The inverse of EscapeControlChars with `escapeTab`: appends `text` with
/// "\\" as one backslash and "\r", "\n", "\b", "\f", "\t" as their control
/// characters; a backslash that starts none of these stays.
void AppendUnescapedLabel(std::u16string& out, std::u16string_view text);

/// Appends `text` to `out` with every doubled unit of `pairs` written once,
/// left to right: a pair becomes its unit and the search resumes after it,
/// so "&&&" gives "&&". This is how a template's doubled "&" (and the
/// grammars' doubled "\\" and "%") become the text a translator reads.
void AppendUndoubled(std::u16string& out, std::u16string_view text, std::u16string_view pairs);
/// The inverse for one unit: every `unit` of `text` written twice.
void DoubleEvery(std::u16string& text, char16_t unit);

/// Markup tags are ASCII; ids and names are compared as narrow text, so
/// every unit is cut to its low byte.
std::string LowBytes(std::u16string_view text);

}  // namespace markup
