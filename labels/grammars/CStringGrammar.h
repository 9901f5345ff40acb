// The string table label grammar: text, escapes of control characters and
// placeholders. Every token sequence, the empty one included, is a label.
#pragma once

#include "labels/grammars/CLabelGrammar.h"

namespace markup {

class CStringGrammar final : public CLabelGrammar {
 public:
  // Token numbers; the names follow the grammar's diagnostics, where
  // FORMATTER is the escape and SPECIALCHAR the placeholder.
  static constexpr int kString = 51;
  static constexpr int kFormatter = 52;
  static constexpr int kSpecialChar = 53;

  using CLabelGrammar::Split;
  void Split(std::u16string_view label, TokenViewList& tokens) const override;

 private:
  static Token NextToken(std::u16string_view text, std::size_t pos);
};

}  // namespace markup
