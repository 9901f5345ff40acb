// The base of the three label grammars (string tables, dialogs, menus): a
// hand-written longest-match lexer per grammar feeding a small parser that
// appends token records. The token rules the grammars share live here.
#pragma once

#include <cstddef>
#include <string_view>

#include "labels/CLabelSplitter.h"

namespace markup {

class CLabelGrammar {
 public:
  virtual ~CLabelGrammar() = default;

  /// Splits `label` and appends its tokens, as views into it. A character
  /// no token rule matches, or a syntax error, ends the split; the tokens
  /// made so far remain.
  virtual void Split(std::u16string_view label, TokenViewList& tokens) const = 0;
  /// The same split, appending records that hold their own texts.
  void Split(std::u16string_view label, TokenRecordList& records) const;

 protected:
  /// One lexed token: its number in the grammar (0 when no rule matches)
  /// and its length.
  struct Token {
    int number = 0;
    std::size_t length = 0;
  };

  /// The grammars whose parser reduces every token in turn: appends each
  /// token `next` lexes from the start of `label`, typed by `recordOf`,
  /// until the end or a character no rule matches.
  template <class Next, class RecordOf>
  static void SplitTokens(std::u16string_view label, TokenViewList& tokens, Next next, RecordOf recordOf) {
    for (std::size_t pos = 0; pos < label.size();) {
      const Token token = next(label, pos);
      if (token.number == 0) return;
      tokens.push_back(TokenView{recordOf(token.number), label.substr(pos, token.length)});
      pos += token.length;
    }
  }

  /// The length of the maximal run at `pos` of characters not in `stops`.
  static std::size_t TextRun(std::u16string_view text, std::size_t pos, std::u16string_view stops);

  /// True when a backslash at `pos` is followed by one of `letters`.
  static bool StartsEscape(std::u16string_view text, std::size_t pos, std::u16string_view letters);

  /// The backslashes at `pos` that are plain text: a backslash that starts
  /// no escape, or a run of two or more. 0 when `pos` holds no backslash or
  /// only the start of an escape.
  static std::size_t BackslashText(std::u16string_view text, std::size_t pos, std::u16string_view escapeLetters);

  /// The longest of the "%" text rules at `pos`: "%%", or a "%" that starts
  /// no placeholder. 0 when `pos` holds no "%" or a placeholder starts there.
  static std::size_t PercentText(std::u16string_view text, std::size_t pos);
};

}  // namespace markup
