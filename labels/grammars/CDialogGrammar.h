// The dialog label grammar: text, the hotkey marker "&", and placeholders
// with escapes. A label needs at least one token; the empty label is a
// syntax error and yields no record.
#pragma once

#include "labels/grammars/CLabelGrammar.h"

namespace markup {

class CDialogGrammar final : public CLabelGrammar {
 public:
  static constexpr int kLabelText = 51;
  static constexpr int kAmpersand = 52;
  static constexpr int kSpecialChar = 53;

  using CLabelGrammar::Split;
  void Split(std::u16string_view label, TokenViewList& tokens) const override;

 private:
  static Token NextToken(std::u16string_view text, std::size_t pos);
};

}  // namespace markup
