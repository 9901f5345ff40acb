// The frame of every page the previewer writes: one self-contained HTML
// document with its style and the script that lays the picture out in the
// browser, where the fonts the page uses are measured.
#pragma once

#include <string>

namespace previewer {

/// A whole page titled `title` with `body` inside.
std::string PageHtml(const std::string& title, const std::string& body);

}  // namespace previewer
