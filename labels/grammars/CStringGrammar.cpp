// Label splitting for string tables: string text ⇒ text (1), placeholder ⇒
// placeholder (8), escape ⇒ escape (2).
#include "labels/grammars/CStringGrammar.h"

#include "labels/grammars/CPlaceholderAutomaton.h"

namespace markup {

namespace {
constexpr std::u16string_view kEscapeLetters = u"bfnrt";
constexpr std::u16string_view kTextStops = u"%\\";
}  // namespace

CLabelGrammar::Token CStringGrammar::NextToken(std::u16string_view text, std::size_t pos) {
  // Longest match over the rules; the escape and placeholder rules never
  // compete with the text rules at the same length.
  Token token;
  auto consider = [&token](int number, std::size_t length) {
    if (length > token.length) token = Token{number, length};
  };
  consider(kString, TextRun(text, pos, kTextStops));
  consider(kString, PercentText(text, pos));
  consider(kString, BackslashText(text, pos, kEscapeLetters));
  if (StartsEscape(text, pos, kEscapeLetters)) consider(kFormatter, 2);
  consider(kSpecialChar, CPlaceholderAutomaton::Match(text, pos));
  return token;
}

void CStringGrammar::Split(std::u16string_view label, TokenViewList& tokens) const {
  SplitTokens(label, tokens, NextToken, [](int number) {
    return number == kString ? kRecordText : number == kFormatter ? kRecordEscape : kRecordPlaceholder;
  });
}

}  // namespace markup
