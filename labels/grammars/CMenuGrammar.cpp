// Label splitting for menus: label text ⇒ text (1), "&" or an escape ⇒ (3),
// the tab escape ⇒ (5) followed by the shortcut's key names (1) and
// separators (3). Placeholders are plain text in menus.
#include "labels/grammars/CMenuGrammar.h"

#include <algorithm>

#include "labels/grammars/CPlaceholderAutomaton.h"

namespace markup {

namespace {
// "t" counts as an escape letter for the backslash text rules: "\t" is the
// tab token.
constexpr std::u16string_view kEscapeLetters = u"bfnrt";
constexpr std::u16string_view kPlaceholderEscapes = u"bfnr";
constexpr std::u16string_view kTextStops = u"%&+,\\";

bool IsSeparator(char16_t c) {
  return c == u'+' || c == u',';
}

}  // namespace

CLabelGrammar::Token CMenuGrammar::NextItemToken(std::u16string_view text, std::size_t pos) {
  Token token;
  auto consider = [&token](int number, std::size_t length) {
    if (length > token.length) token = Token{number, length};
  };
  const char16_t c = text[pos];
  const bool doubled = pos + 1 < text.size() && text[pos + 1] == c;
  consider(kLabelText, TextRun(text, pos, kTextStops));
  if (c == u'%') consider(kLabelText, std::max<std::size_t>(1, CPlaceholderAutomaton::Match(text, pos)));
  if (c == u'&') consider(doubled ? kLabelText : kPlaceholder, doubled ? 2 : 1);
  if (IsSeparator(c)) consider(kLabelText, doubled ? 2 : 1);
  consider(kLabelText, BackslashText(text, pos, kEscapeLetters));
  if (StartsEscape(text, pos, kPlaceholderEscapes)) consider(kPlaceholder, 2);
  if (StartsEscape(text, pos, u"t")) consider(kTab, 2);
  return token;
}

void CMenuGrammar::Split(std::u16string_view label, TokenViewList& tokens) const {
  std::size_t pos = 0;
  while (pos < label.size()) {
    const Token token = NextItemToken(label, pos);
    if (token.number == 0) return;
    const std::u16string_view text = label.substr(pos, token.length);
    pos += token.length;
    if (token.number != kTab) {
      tokens.push_back(TokenView{token.number == kLabelText ? kRecordText : kRecordHotkey, text});
      continue;
    }
    // After the tab the lexer never returns to the item rules: the rest is
    // one shortcut text, a maximal run of characters other than line feed.
    tokens.push_back(TokenView{kRecordTab, text});
    const std::size_t shortcut = TextRun(label, pos, u"\n");
    SplitShortcut(label.substr(pos, shortcut), tokens);
    // A line feed after the shortcut matches no rule and ends the split.
    return;
  }
}

void CMenuGrammar::SplitShortcut(std::u16string_view s, TokenRecordList& records) {
  TokenViewList tokens;
  SplitShortcut(s, tokens);
  for (const TokenView& token : tokens) records.push_back(TokenRecord{token.type, std::u16string(token.text)});
}

void CMenuGrammar::SplitShortcut(std::u16string_view s, TokenViewList& tokens) {
  const std::size_t n = s.size();
  if (n == 0) return;
  // A key name is the run [key, i) of the text; it never holds a separator
  // the loop stopped at, since each of those ends it.
  std::size_t key = 0;
  std::size_t i = 1;
  auto keyName = [&](std::size_t end) {
    if (end > key) tokens.push_back(TokenView{kRecordText, s.substr(key, end - key)});
  };
  while (i + 1 < n) {
    if (IsSeparator(s[i])) {
      keyName(i);
      tokens.push_back(TokenView{kRecordHotkey, s.substr(i, 1)});
      key = ++i;
      ++i;
      if (i >= n) {
        keyName(i);
        return;
      }
    } else {
      ++i;
    }
  }
  keyName(n);
}

}  // namespace markup
