// Label splitting: the token rules the three grammars share.
#include "labels/grammars/CLabelGrammar.h"

#include <algorithm>
#include <cstdint>

#include "labels/grammars/CPlaceholderAutomaton.h"

namespace markup {

void CLabelGrammar::Split(std::u16string_view label, TokenRecordList& records) const {
  TokenViewList tokens;
  Split(label, tokens);
  records.reserve(records.size() + tokens.size());
  for (const TokenView& token : tokens) records.push_back(TokenRecord{token.type, std::u16string(token.text)});
}

std::size_t CLabelGrammar::TextRun(std::u16string_view text, std::size_t pos, std::u16string_view stops) {
  // The stops are a few ASCII characters: a bit for each, and characters
  // above the highest of them never stop the run.
  char16_t highest = 0;
  std::uint64_t stopBits[2] = {0, 0};
  bool asciiStops = true;
  for (char16_t stop : stops) {
    highest = std::max(highest, stop);
    if (stop < 128)
      stopBits[stop >> 6] |= std::uint64_t{1} << (stop & 63);
    else
      asciiStops = false;
  }
  std::size_t end = pos;
  if (asciiStops) {
    while (end < text.size() && (text[end] > highest || ((stopBits[text[end] >> 6] >> (text[end] & 63)) & 1) == 0))
      ++end;
    return end - pos;
  }
  while (end < text.size() && (text[end] > highest || stops.find(text[end]) == std::u16string_view::npos)) ++end;
  return end - pos;
}

bool CLabelGrammar::StartsEscape(std::u16string_view text, std::size_t pos, std::u16string_view letters) {
  return pos + 1 < text.size() && text[pos] == u'\\' && letters.find(text[pos + 1]) != std::u16string_view::npos;
}

std::size_t CLabelGrammar::BackslashText(std::u16string_view text, std::size_t pos, std::u16string_view escapeLetters) {
  if (pos >= text.size() || text[pos] != u'\\') return 0;
  std::size_t run = 0;
  while (pos + run < text.size() && text[pos + run] == u'\\') ++run;
  if (run == 1) return StartsEscape(text, pos, escapeLetters) ? 0 : 1;
  // Labels reach the grammars with every literal backslash doubled, so an odd
  // run before an escape letter is doubled backslashes followed by an escape
  // (a backslash before a line feed). Taking the whole run would turn the
  // escape into plain text and lose the control character on the way back;
  // the run leaves its last backslash to the escape instead.
  if (run % 2 == 1 && StartsEscape(text, pos + run - 1, escapeLetters)) return run - 1;
  return run;
}

std::size_t CLabelGrammar::PercentText(std::u16string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != u'%') return 0;
  if (pos + 1 < text.size() && text[pos + 1] == u'%') return 2;
  return CPlaceholderAutomaton::Match(text, pos) == 0 ? 1 : 0;
}

}  // namespace markup
