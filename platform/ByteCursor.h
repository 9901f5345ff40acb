// Bounds-checked little-endian reader over untrusted bytes. Every binary
// structure the tool decodes (PE headers, the resource directory, and the
// resource codecs above them) is read through this cursor, so that a field
// running past its block ends in one CursorError that names the offset.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// A read, seek or sub-block that does not fit its block. The message names
/// the absolute offset and the field ("offset 0x1a4: e_lfanew: read of 4
/// bytes runs past the end (size 0x1a6)").
class CursorError : public std::runtime_error {
 public:
  CursorError(const std::string& message, std::uint64_t offset);

  /// Absolute offset (in the outermost block) at which the access failed.
  std::uint64_t offset() const noexcept { return offset_; }

 private:
  std::uint64_t offset_;
};

/// Little-endian reader over a span it does not own. The span must outlive
/// the cursor and its sub-cursors. Positions are relative to the span start;
/// error messages add the span's base offset so that they report positions
/// in the outermost block (usually the file).
class ByteCursor {
 public:
  ByteCursor() = default;
  /// `base` is the offset of `data` in the enclosing block, used only for
  /// error messages and absoluteOffset().
  explicit ByteCursor(std::span<const std::uint8_t> data, std::uint64_t base = 0);

  // The fixed-size reads are defined here: every resource decoder calls
  // them per field, from the module, and a call into the platform library
  // for each two bytes cost more than the read.
  std::uint8_t read8(std::string_view field = "byte") {
    require(1, field);
    return data_[pos_++];
  }
  std::uint16_t read16(std::string_view field = "16-bit value") {
    require(2, field);
    const std::uint8_t* at = data_.data() + pos_;
    pos_ += 2;
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
  }
  std::uint32_t read32(std::string_view field = "32-bit value") {
    require(4, field);
    const std::uint8_t* at = data_.data() + pos_;
    pos_ += 4;
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
  }
  std::uint64_t read64(std::string_view field = "64-bit value") {
    const std::uint64_t low = read32(field);
    return low | (static_cast<std::uint64_t>(read32(field)) << 32);
  }
  /// The next `count` bytes, as a view into the underlying span.
  std::span<const std::uint8_t> readBytes(std::uint64_t count, std::string_view field = "bytes") {
    require(count, field);
    const auto bytes = data_.subspan(pos_, count);
    pos_ += count;
    return bytes;
  }
  /// `count` UTF-16 code units (no terminator expected).
  std::u16string readString16(std::uint64_t count, std::string_view field = "string");
  /// UTF-16 code units up to a NUL, which is consumed but not returned.
  /// A string that reaches the end without NUL throws.
  std::u16string readSz16(std::string_view field = "string");
  void skip(std::uint64_t count, std::string_view field = "skipped bytes") {
    require(count, field);
    pos_ += count;
  }

  /// Moves to `offset` (relative to the span start); the end itself is allowed.
  void seek(std::uint64_t offset, std::string_view field = "position");
  /// Moves to the next multiple of 4 relative to the span start. Stops at
  /// the end instead of throwing: blocks commonly omit their final padding.
  void align4() {
    const std::uint64_t aligned = (pos_ + 3) & ~std::uint64_t{3};
    pos_ = aligned < data_.size() ? aligned : data_.size();
  }

  std::uint64_t offset() const noexcept { return pos_; }
  std::uint64_t absoluteOffset() const noexcept { return base_ + pos_; }
  std::uint64_t base() const noexcept { return base_; }
  std::uint64_t size() const noexcept { return data_.size(); }
  std::uint64_t remaining() const noexcept { return data_.size() - pos_; }
  bool atEnd() const noexcept { return pos_ == data_.size(); }
  std::span<const std::uint8_t> data() const noexcept { return data_; }

  /// A cursor over [offset, offset + length) of this span, positioned at its
  /// start; throws when that block does not fit.
  ByteCursor sub(std::uint64_t offset, std::uint64_t length, std::string_view field = "block") const;
  /// A cursor over [offset, end) of this span.
  ByteCursor subToEnd(std::uint64_t offset, std::string_view field = "block") const;

  /// Throws unless `count` elements of `elementSize` bytes fit in the rest
  /// of the span; refuses products that overflow 64 bits.
  void requireArray(std::uint64_t count, std::uint64_t elementSize, std::string_view field) const;
  /// How many of `count` elements of `elementSize` bytes fit in the rest of
  /// the span: the bound for counts that a damaged header may exaggerate.
  std::uint64_t fittingCount(std::uint64_t count, std::uint64_t elementSize) const noexcept;

 private:
  void require(std::uint64_t count, std::string_view field) const {
    if (count > remaining()) [[unlikely]]
      failRead(count, field);
  }
  [[noreturn]] void failRead(std::uint64_t count, std::string_view field) const;
  [[noreturn]] void fail(std::uint64_t at, std::string_view field, std::string_view what) const;

  std::span<const std::uint8_t> data_;
  std::uint64_t pos_ = 0;
  std::uint64_t base_ = 0;
};

/// "0x1a4": the hexadecimal form that every offset in our messages uses.
std::string HexOffset(std::uint64_t value);

}  // namespace platform
