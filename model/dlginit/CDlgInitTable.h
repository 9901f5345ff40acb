// The parsed contents of one dialog init resource (type 240): the records
// as read, kept for the rebuild, and the item strings of each control, which
// the dialog markup shows and backward conversion replaces by translations.
//
// Binary layout, as read and as written (little-endian, no alignment):
//   { WORD controlId; WORD message; WORD lengthLow; WORD lengthHigh;
//     BYTE data[lengthLow]; }*   WORD 0
// For combo and list boxes the data is a zero-terminated narrow string in the
// resource's code page, its terminator counted in the length. Only the low
// word of the length counts; the high word is kept as read.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "model/CResourceBuffer.h"

namespace model {

/// One record of a dialog init resource, as read.
struct DlgInitRecord {
  std::uint16_t controlId = 0;
  std::uint16_t message = 0;  // not interpreted; written back unchanged
  std::uint16_t lengthLow = 0;
  std::uint16_t lengthHigh = 0;
  std::string sourceData;  // the data bytes, zero bytes included
};

class CDlgInitTable {
 public:
  using RecordMap = std::map<std::uint16_t, std::vector<DlgInitRecord>>;
  using ItemMap = std::map<std::uint16_t, std::vector<std::string>>;

  /// Reads the records of `data`; raises platform::CursorError when a record
  /// or the terminator runs past the end, or the terminator is not zero.
  void Parse(std::span<const std::uint8_t> data);

  /// The records of each control, by ascending control id; the records of
  /// one control in resource order, even when they are not consecutive.
  const RecordMap& Records() const { return records_; }
  /// The item strings of each control, one per record, each up to its
  /// first zero byte.
  const ItemMap& ItemStrings() const { return items_; }
  /// A copy of the item strings of `controlId`; empty when it has none.
  std::vector<std::string> Items(std::uint16_t controlId) const;
  /// The items of `controlId` as read, each up to its first zero byte,
  /// whatever SetItems has put in their place; empty when it has none.
  std::vector<std::string> SourceItems(std::uint16_t controlId) const;
  /// Replaces the item strings of `controlId` (the translated items).
  void SetItems(std::uint16_t controlId, std::vector<std::string> items);
  /// The number of records read.
  std::size_t RecordCount() const { return recordCount_; }

  /// Appends the resource as it is written back to `out`: records by
  /// ascending control id, an item that differs from its source data
  /// replacing it; a table without records is one zero word. Raises
  /// std::length_error for an item longer than a record can hold.
  void Rebuild(CResourceBuffer& out) const;
  /// The same bytes, as a vector.
  std::vector<std::uint8_t> Rebuild() const;

  std::uint16_t language = 0;  // the language of the dialog init resource
  std::uint32_t codePage = 0;  // its ANSI code page; 0 when the system has none
  /// The code page translated items are written in: that of the language
  /// the resource is written under. 0 until backward conversion sets it;
  /// items then keep the code page they were read with.
  std::uint32_t targetCodePage = 0;
  /// Receives the rebuilt resource when its dialog is written back.
  CResourceBuffer buffer;

 private:
  RecordMap records_;
  ItemMap items_;
  std::size_t recordCount_ = 0;
};

}  // namespace model
