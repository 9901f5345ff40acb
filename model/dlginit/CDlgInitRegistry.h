// The process-wide dialog init registry: every dialog init resource of the
// source binary, parsed before any dialog is turned into markup, so that a
// dialog's combo and list boxes can show their initial items. Backward
// conversion puts the translated items back here before the rebuild.
// Like the document state it is unsynchronised: one conversion at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/dlginit/CDlgInitTable.h"

namespace model {

class CDlgInitRegistry {
 public:
  /// The registry of the process, created on first use.
  static CDlgInitRegistry& Instance();

  /// Makes `table` the entry of `identifierText` (the resource identifier
  /// text of the dialog), replacing an earlier entry.
  void Register(const std::string& identifierText, CDlgInitTable table);
  /// The table of `identifierText`, or nullptr.
  CDlgInitTable* Find(const std::string& identifierText);
  /// A copy of the item strings (narrow, in the table's code page) of control
  /// `controlId` of dialog `identifierText`; empty when either is unknown.
  /// Sets Language() to the table's language when the table exists.
  std::vector<std::string> Items(const std::string& identifierText, std::uint16_t controlId);
  /// Items() converted to wide text with the ANSI code page of that table's
  /// language (the dialog init resource's): what the dialog markup shows as
  /// item elements. Sets Language() as Items() does.
  std::vector<std::u16string> ItemTexts(const std::string& identifierText, std::uint16_t controlId);
  /// Replaces the item strings of control `controlId` of dialog
  /// `identifierText` (the translated items); nothing when it has no table.
  void SetItems(const std::string& identifierText, std::uint16_t controlId, std::vector<std::string> items);
  /// The language of the table last asked for items.
  std::uint16_t Language() const { return language_; }
  /// Removes every entry; the extraction driver calls it before each extraction.
  void Clear();
  std::size_t Size() const { return tables_.size(); }

 private:
  CDlgInitRegistry() = default;
  // Identifier texts compare byte-wise and case-sensitively.
  std::map<std::string, CDlgInitTable> tables_;
  std::uint16_t language_ = 0;
};

}  // namespace model
