// Texts of the binary as they go into the page: escaped for HTML, with the
// hotkey marker shown as an underline, as the system draws it.
#pragma once

#include <string>
#include <string_view>

namespace previewer {

/// `text` (UTF-8) escaped for HTML text and attribute values.
std::string Escape(std::string_view text);

/// A label as the system shows it: "&x" underlines x (every marker, so that
/// a duplicated one shows), "&&" is one "&"; with `prefix` false the text
/// is shown as it stands (a static with SS_NOPREFIX). UTF-8 in and out.
std::string LabelHtml(std::string_view text, bool prefix = true);

/// The label without its markers, as it is measured: "&&" is "&", a lone
/// "&" is dropped.
std::string PlainLabel(std::string_view text, bool prefix = true);

}  // namespace previewer
