#include "markup/LabelEscapes.h"

namespace markup {

std::u16string EscapeControlChars(const std::u16string& text, bool) { return text; }
std::u16string UnescapeControlChars(const std::u16string& text) { return text; }

}  // namespace markup
