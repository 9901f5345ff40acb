// Little-endian stores into a byte block that the caller sized in advance:
// the write side of ByteCursor. The resource section builder and the PE
// layout writer patch every field through it, so that a computed offset
// that falls outside its block ends in an exception instead of a stray write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/ByteCursor.h"

namespace platform {

/// Stores little-endian values at absolute offsets of a mutable span.
class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::span<std::uint8_t> data) : data_(data) {}

  void put8(std::uint64_t offset, std::uint8_t value) { store(offset, value, 1); }
  void put16(std::uint64_t offset, std::uint16_t value) { store(offset, value, 2); }
  void put32(std::uint64_t offset, std::uint32_t value) { store(offset, value, 4); }
  void putBytes(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    require(offset, bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
  }

  std::span<std::uint8_t> data() const noexcept { return data_; }

 private:
  void require(std::uint64_t offset, std::uint64_t count) const {
    if (offset > data_.size() || count > data_.size() - offset) {
      throw std::out_of_range("offset " + HexOffset(offset) + ": store of " + std::to_string(count) +
                              " bytes runs past the end (size " + HexOffset(data_.size()) + ")");
    }
  }
  void store(std::uint64_t offset, std::uint64_t value, unsigned count) {
    require(offset, count);
    for (unsigned i = 0; i < count; ++i) {
      data_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }

  std::span<std::uint8_t> data_;
};

}  // namespace platform
