// The menu label grammar: the item text with hotkey markers and escapes,
// then at most one tab escape after which the rest of the label is the
// shortcut, split into key names and separators.
#pragma once

#include "labels/grammars/CLabelGrammar.h"

namespace markup {

class CMenuGrammar final : public CLabelGrammar {
 public:
  static constexpr int kLabelText = 51;
  static constexpr int kPlaceholder = 52;  // "&" or an escape, despite the name
  static constexpr int kTab = 53;
  static constexpr int kShortcutText = 54;

  using CLabelGrammar::Split;
  void Split(std::u16string_view label, TokenViewList& tokens) const override;

  /// Appends the records of a shortcut text: key names (1) and the
  /// separators "+" and "," (3). The character after a separator always
  /// joins the next key name, and a separator in the first or last position
  /// is part of a key name.
  static void SplitShortcut(std::u16string_view shortcut, TokenRecordList& records);
  /// The same, as views into `shortcut`: every key name is a run of it.
  static void SplitShortcut(std::u16string_view shortcut, TokenViewList& tokens);

 private:
  /// A token of the item text (the lexer's first list).
  static Token NextItemToken(std::u16string_view text, std::size_t pos);
};

}  // namespace markup
