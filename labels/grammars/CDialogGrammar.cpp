// Label splitting for dialogs: label text ⇒ text (1), "&" ⇒ hotkey (3),
// placeholder or escape ⇒ (2).
#include "labels/grammars/CDialogGrammar.h"

#include "labels/grammars/CPlaceholderAutomaton.h"

namespace markup {

namespace {
// Dialogs do not escape the tab character, so "\t" is no escape here.
constexpr std::u16string_view kEscapeLetters = u"bfnr";
constexpr std::u16string_view kTextStops = u"%&\\";
}  // namespace

CLabelGrammar::Token CDialogGrammar::NextToken(std::u16string_view text, std::size_t pos) {
  Token token;
  auto consider = [&token](int number, std::size_t length) {
    if (length > token.length) token = Token{number, length};
  };
  consider(kLabelText, TextRun(text, pos, kTextStops));
  consider(kLabelText, PercentText(text, pos));
  consider(kLabelText, BackslashText(text, pos, kEscapeLetters));
  if (text[pos] == u'&') {
    const bool doubled = pos + 1 < text.size() && text[pos + 1] == u'&';
    consider(doubled ? kLabelText : kAmpersand, doubled ? 2 : 1);
  }
  consider(kSpecialChar, CPlaceholderAutomaton::Match(text, pos));
  if (StartsEscape(text, pos, kEscapeLetters)) consider(kSpecialChar, 2);
  return token;
}

void CDialogGrammar::Split(std::u16string_view label, TokenViewList& tokens) const {
  // label → list; list → list token | token: every token is reduced in turn,
  // and only the empty label fails to parse, leaving no record.
  SplitTokens(label, tokens, NextToken, [](int number) {
    return number == kLabelText ? kRecordText : number == kAmpersand ? kRecordHotkey : kRecordEscape;
  });
}

}  // namespace markup
