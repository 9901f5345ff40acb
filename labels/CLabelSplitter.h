// The label splitter: splits one prepared label with one of the three label
// grammars (string tables, menus, dialogs) into token records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/ComTypes.h"

namespace markup {

/// One token of a split label: its record type and the matched characters.
struct TokenRecord {
  std::int32_t type;
  std::u16string text;
  friend bool operator==(const TokenRecord&, const TokenRecord&) = default;
};
using TokenRecordList = std::vector<TokenRecord>;

/// The same token as a view into the label it was split from, for callers
/// that only read the tokens while the label lives: no string is made for
/// each.
struct TokenView {
  std::int32_t type;
  std::u16string_view text;
};
using TokenViewList = std::vector<TokenView>;

// Record types (their meaning differs per grammar).
inline constexpr std::int32_t kRecordText = 1;
inline constexpr std::int32_t kRecordEscape = 2;       // string: escape; dialog: placeholder or escape
inline constexpr std::int32_t kRecordHotkey = 3;       // dialog, menu: "&", menu escapes, shortcut separators
inline constexpr std::int32_t kRecordTab = 5;          // menu: the tab escape that starts the shortcut
inline constexpr std::int32_t kRecordPlaceholder = 8;  // string: placeholder

enum GrammarKind : std::int16_t { kGrammarString = 1, kGrammarMenu = 2, kGrammarDialog = 3 };

class CLabelSplitter {
 public:
  /// Selects the grammar for the next label: 0, or E_FAIL for a kind that
  /// is not 1, 2 or 3 (the splitter then stays without a grammar).
  frame::HRESULT SetGrammar(std::int16_t kind);
  /// Splits `label` and appends its records. A character no rule matches,
  /// or a syntax error, ends the split; the records made so far remain.
  /// Every label needs its own SetGrammar: without one, nothing is appended.
  void SplitLabel(const std::u16string& label, TokenRecordList& records);
  /// The same split, appending views into `label`, which must outlive them.
  void SplitLabel(std::u16string_view label, TokenViewList& tokens);

 private:
  std::int16_t kind_ = 0;
};

}  // namespace markup
