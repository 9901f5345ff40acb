// Reading and rebuilding the records of one dialog init resource.
#include "model/dlginit/CDlgInitTable.h"

#include <stdexcept>

#include "platform/ByteCursor.h"

namespace model {

namespace {

// The text up to its first zero byte: items are compared and shown as C strings.
std::string UpToFirstZero(std::string_view data) {
  return std::string(data.substr(0, data.find('\0')));
}

}  // namespace

void CDlgInitTable::Parse(std::span<const std::uint8_t> data) {
  platform::ByteCursor cursor(data);
  // More than the two bytes of the terminator left: another record follows.
  while (cursor.remaining() > 2) {
    DlgInitRecord record;
    record.controlId = cursor.read16("control id");
    record.message = cursor.read16("message");
    record.lengthLow = cursor.read16("data length");
    record.lengthHigh = cursor.read16("data length high word");
    std::span<const std::uint8_t> bytes = cursor.readBytes(record.lengthLow, "record data");
    record.sourceData.assign(bytes.begin(), bytes.end());
    // A control whose records are not consecutive keeps all of them, in
    // resource order: the rebuild writes every record that was read.
    items_[record.controlId].push_back(UpToFirstZero(record.sourceData));
    records_[record.controlId].push_back(std::move(record));
    ++recordCount_;
  }
  const std::uint64_t terminatorAt = cursor.offset();
  // A non-zero terminator means the data was cut inside a record: reading on
  // would lose that record's items silently.
  if (cursor.read16("terminator") != 0)
    throw platform::CursorError("offset " + platform::HexOffset(terminatorAt) + ": terminator is not zero",
                                terminatorAt);
}

std::vector<std::string> CDlgInitTable::Items(std::uint16_t controlId) const {
  auto it = items_.find(controlId);
  return it == items_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> CDlgInitTable::SourceItems(std::uint16_t controlId) const {
  std::vector<std::string> items;
  if (auto it = records_.find(controlId); it != records_.end())
    for (const DlgInitRecord& record : it->second) items.push_back(UpToFirstZero(record.sourceData));
  return items;
}

void CDlgInitTable::SetItems(std::uint16_t controlId, std::vector<std::string> items) {
  items_[controlId] = std::move(items);
}

void CDlgInitTable::Rebuild(CResourceBuffer& out) const {
  for (const auto& [controlId, records] : records_) {
    auto itemsIt = items_.find(controlId);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const DlgInitRecord& record = records[i];
      // A position without a translated item keeps its source data.
      std::string item;
      if (itemsIt != items_.end() && i < itemsIt->second.size()) item = UpToFirstZero(itemsIt->second[i]);
      const bool translated = !item.empty() && item != UpToFirstZero(record.sourceData);
      if (translated && item.size() + 1 > 0xFFFF)
        throw std::length_error("dialog init item of control " + std::to_string(controlId) +
                                " is longer than a record can hold");
      out.AppendWord(record.controlId);
      out.AppendWord(record.message);
      out.AppendWord(translated ? static_cast<std::uint16_t>(item.size() + 1) : record.lengthLow);
      out.AppendWord(0);  // the high word of the length is always written as 0
      if (translated) {
        out.AppendNarrowBytes(item);
        out.AppendByte(0);
      } else {
        out.AppendNarrowBytes(record.sourceData);
      }
    }
  }
  out.AppendWord(0);
}

std::vector<std::uint8_t> CDlgInitTable::Rebuild() const {
  CResourceBuffer out;
  Rebuild(out);
  return std::vector<std::uint8_t>(out.Data().begin(), out.Data().end());
}

}  // namespace model
