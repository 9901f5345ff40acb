// The printf-style placeholder automaton that all three label grammars
// share: it recognises "%" followed by flags, width, precision, a size
// prefix and a conversion character, or "%" followed by digits only.
#pragma once

#include <cstddef>
#include <string_view>

namespace markup {

class CPlaceholderAutomaton {
 public:
  /// The length of the longest placeholder that starts at `pos` (the "%"
  /// included), or 0 when the character there starts none.
  static std::size_t Match(std::u16string_view text, std::size_t pos);
};

}  // namespace markup
