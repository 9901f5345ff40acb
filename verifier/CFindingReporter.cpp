/*
 * Passes findings to the host's sink as messages with a level, a number and four position values,
 * and fills in message patterns.
 */
#include "verifier/CFindingReporter.h"

namespace verifier {

void CFindingReporter::Report(const std::u16string& text, std::int32_t level, std::int32_t number,
                              const PiecePosition& at) {
  std::int32_t cookie = 0;
  sink_->AddMessage(text, 0, level, number, 0, at[0], at[1], at[2], at[3], 3, 1, &cookie);
}

std::u16string FormatMessage(std::u16string_view pattern, std::initializer_list<std::u16string_view> values) {
  std::u16string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Inserted values are not searched again, so a "%s" inside a tag's text survives, as does one
    // for which no value is left.
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's' && value != values.end()) {
      out += *value++;
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace verifier
