// The growable little-endian byte buffer in which a rebuilt binary resource
// is assembled before it is written into the update file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace model {

class CResourceBuffer {
 public:
  /// Capacity grows in steps of this many bytes.
  static constexpr std::size_t kGrowth = 0x200;

  void AppendByte(std::uint8_t value) {
    Reserve(1);
    bytes_.push_back(value);
  }
  void AppendWord(std::uint16_t value) {
    Reserve(2);
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  /// Each unit as a word, zero units included.
  void AppendWords(std::u16string_view units);
  void AppendDword(std::uint32_t value);
  /// One zero word when the size is 2 modulo 4.
  void AlignToDword();

  /// A name-or-ordinal field: nothing (one zero word), an ordinal (0xFFFF,
  /// then the identifier) or a string (its units and a zero word).
  struct Ordinal {
    std::uint16_t id;
  };
  using SzOrOrd = std::variant<std::monostate, Ordinal, std::u16string>;
  void AppendSzOrOrd(const SzOrOrd& value);
  /// The length word, then the units up to the first zero unit (no
  /// terminator); a missing string is one zero word.
  void AppendCountedString(std::uint16_t length, const std::u16string* text);
  void AppendNarrowBytes(std::string_view bytes);
  void AppendBytes(std::span<const std::uint8_t> bytes);

  std::span<const std::uint8_t> Data() const { return {bytes_.data(), bytes_.size()}; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t Capacity() const { return capacity_; }
  /// Overwrites a word already appended (lengths known only afterwards).
  void PatchWord(std::size_t offset, std::uint16_t value);

 private:
  void Reserve(std::size_t more) {
    if (bytes_.size() + more > capacity_) Grow(more);
  }
  void Grow(std::size_t more);
  std::vector<std::uint8_t> bytes_;
  std::uint32_t capacity_ = 0;
};

}  // namespace model
