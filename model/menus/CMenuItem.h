// One entry of a menu template as the menu model holds it: the entry's label
// pieces for the markup, every binary field the rebuild writes back as read,
// and the entries of the pop-up menu it opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "labels/CLabelPiece.h"
#include "labels/CLabelSplitter.h"

namespace model {

class CMenuItem {
 public:
  /// The value every binary field keeps until it is read. The opening record
  /// of a menu and the closing records keep them all, which is how the
  /// writers tell them from entries.
  static constexpr std::uint32_t kUnset32 = 0xFFFFFFFF;
  static constexpr std::uint16_t kUnset16 = 0xFFFF;

  /// A record that shares the menu's label splitter.
  explicit CMenuItem(std::shared_ptr<markup::CLabelSplitter> splitter = nullptr);

  /// A closing record: its only piece is "</menu>".
  static CMenuItem MakeClosingRecord(std::shared_ptr<markup::CLabelSplitter> splitter);

  /// Splits one item text with the menu grammar and appends its pieces:
  /// plain text as text pieces (with "&&" shown as "&"), the hotkey marker,
  /// escapes and shortcut separators as inline tags, and the part after a tab
  /// inside a "<shortcut>" element.
  void SplitMenuLabel(const std::u16string& text);

  /// True for the opening record and the closing records, which stand for
  /// no entry of the template.
  bool HoldsNoEntry() const;

  markup::LabelPieceList pieces;
  /// The entries of the pop-up this entry opens, in template order; a last
  /// pop-up ends with its closing record.
  std::vector<CMenuItem> children;

  // Extended form.
  std::uint32_t type = kUnset32;
  std::uint32_t state = kUnset32;
  std::uint32_t id = kUnset32;
  std::uint16_t flags = kUnset16;
  std::uint32_t helpId = kUnset32;  // pop-up entries only

  // Standard form.
  std::uint16_t optionFlags = kUnset16;
  std::uint16_t commandId = kUnset16;  // stays unset for a pop-up entry

  /// The 16-bit words that followed the menu's data after this entry, as
  /// read; a rebuild appends that many words after the entry's subtree.
  std::uint32_t trailingWordCount = 0;
  std::vector<std::uint16_t> trailingWords;

  /// The text of an extended separator as read. The markup shows a separator
  /// without text, so a rebuild writes this back instead of an empty text.
  std::u16string separatorText;

  std::shared_ptr<markup::CLabelSplitter> splitter;
};

}  // namespace model
