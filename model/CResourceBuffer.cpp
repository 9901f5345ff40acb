/*
 * Builds binary resource data by appending to one byte vector, low byte first whatever the host's
 * byte order. Appends go through Reserve, which calls Grow once the stepped capacity is exceeded;
 * that figure is counted apart from the vector's own storage. Fields whose value is known only
 * later are appended first and then overwritten by offset.
 */
#include "model/CResourceBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace model {

// Size 0x1FF plus 2 bytes exceeds 0x200, so the capacity becomes 0x400.
void CResourceBuffer::Grow(std::size_t more) {
  while (bytes_.size() + more > capacity_) capacity_ += kGrowth;
  // The storage itself grows geometrically, so that a large resource is not
  // copied once per step.
  if (capacity_ > bytes_.capacity()) bytes_.reserve(std::max<std::size_t>(capacity_, 2 * bytes_.capacity()));
}

void CResourceBuffer::AppendWords(std::u16string_view units) {
  Reserve(2 * units.size());
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 2 * units.size());
  // Taken after the resize, which may move the storage.
  std::uint8_t* out = bytes_.data() + at;
  for (char16_t unit : units) {
    *out++ = static_cast<std::uint8_t>(unit);
    *out++ = static_cast<std::uint8_t>(unit >> 8);
  }
}

// Low word first: 0x12345678 is stored as 78 56 34 12.
void CResourceBuffer::AppendDword(std::uint32_t value) {
  AppendWord(static_cast<std::uint16_t>(value));
  AppendWord(static_cast<std::uint16_t>(value >> 16));
}

void CResourceBuffer::AlignToDword() {
  if (bytes_.size() % 4 == 2) AppendWord(0);
}

void CResourceBuffer::AppendSzOrOrd(const SzOrOrd& value) {
  if (const auto* ordinal = std::get_if<Ordinal>(&value)) {
    AppendWord(0xFFFF);
    AppendWord(ordinal->id);
  } else if (const auto* text = std::get_if<std::u16string>(&value)) {
    for (char16_t c : *text) {
      // A zero unit would end the field early for a reader, so the text stops there.
      if (c == 0) break;
      AppendWord(c);
    }
    AppendWord(0);
  } else {
    AppendWord(0);
  }
}

void CResourceBuffer::AppendCountedString(std::uint16_t length, const std::u16string* text) {
  if (!text) {
    AppendWord(0);
    return;
  }
  // Written as given, not counted from the text; the caller must make it agree with the units that
  // follow.
  AppendWord(length);
  for (char16_t c : *text) {
    if (c == 0) break;
    AppendWord(c);
  }
}

void CResourceBuffer::AppendNarrowBytes(std::string_view bytes) {
  for (char c : bytes) AppendByte(static_cast<std::uint8_t>(c));
}

void CResourceBuffer::AppendBytes(std::span<const std::uint8_t> bytes) {
  Reserve(bytes.size());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void CResourceBuffer::PatchWord(std::size_t offset, std::uint16_t value) {
  if (offset + 2 > bytes_.size()) throw std::out_of_range("CResourceBuffer::PatchWord past the end");
  bytes_[offset] = static_cast<std::uint8_t>(value);
  bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace model
