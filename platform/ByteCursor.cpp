// Bounds-checked little-endian reader: the single place where untrusted bytes
// are turned into numbers and strings.
#include "platform/ByteCursor.h"

#include <cstdio>
#include <limits>

namespace platform {

std::string HexOffset(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

CursorError::CursorError(const std::string& message, std::uint64_t offset)
    : std::runtime_error(message), offset_(offset) {}

ByteCursor::ByteCursor(std::span<const std::uint8_t> data, std::uint64_t base) : data_(data), base_(base) {}

void ByteCursor::fail(std::uint64_t at, std::string_view field, std::string_view what) const {
  std::string message = "offset " + HexOffset(base_ + at) + ": ";
  if (!field.empty()) {
    message.append(field).append(": ");
  }
  message.append(what);
  // A sub-block names where it lies, so its size is not mistaken for the
  // size of the file.
  if (base_ == 0) {
    message.append(" (size ").append(HexOffset(data_.size())).append(")");
  } else {
    message.append(" (block of ")
        .append(HexOffset(data_.size()))
        .append(" bytes at ")
        .append(HexOffset(base_))
        .append(")");
  }
  throw CursorError(message, base_ + at);
}

namespace {

std::string RunsPastEnd(std::string_view what, std::uint64_t count) {
  std::string text(what);
  text.append(" of ").append(std::to_string(count)).append(count == 1 ? " byte" : " bytes");
  return text + " runs past the end";
}

}  // namespace

void ByteCursor::require(std::uint64_t count, std::string_view field) const {
  if (count > remaining()) {
    fail(pos_, field, RunsPastEnd("read", count));
  }
}

std::uint8_t ByteCursor::read8(std::string_view field) {
  require(1, field);
  return data_[pos_++];
}

std::uint16_t ByteCursor::read16(std::string_view field) {
  require(2, field);
  const std::uint16_t value = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return value;
}

std::uint32_t ByteCursor::read32(std::string_view field) {
  require(4, field);
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | data_[pos_ + i];
  }
  pos_ += 4;
  return value;
}

std::uint64_t ByteCursor::read64(std::string_view field) {
  require(8, field);
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | data_[pos_ + i];
  }
  pos_ += 8;
  return value;
}

std::span<const std::uint8_t> ByteCursor::readBytes(std::uint64_t count, std::string_view field) {
  require(count, field);
  const auto bytes = data_.subspan(pos_, count);
  pos_ += count;
  return bytes;
}

std::u16string ByteCursor::readString16(std::uint64_t count, std::string_view field) {
  requireArray(count, 2, field);
  // The whole run was checked above; decode it without a check per unit.
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  const std::uint8_t* at = data_.data() + pos_;
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
  pos_ += 2 * count;
  return text;
}

std::u16string ByteCursor::readSz16(std::string_view field) {
  const std::uint64_t start = pos_;
  std::u16string text;
  for (;;) {
    if (remaining() < 2) {
      // Report the string's start: that is where a reader looks first.
      fail(start, field, "string without terminator runs past the end");
    }
    const char16_t unit = static_cast<char16_t>(read16(field));
    if (unit == 0) {
      return text;
    }
    text.push_back(unit);
  }
}

void ByteCursor::skip(std::uint64_t count, std::string_view field) {
  require(count, field);
  pos_ += count;
}

void ByteCursor::seek(std::uint64_t offset, std::string_view field) {
  if (offset > data_.size()) {
    fail(offset, field, "seek runs past the end");
  }
  pos_ = offset;
}

void ByteCursor::align4() {
  const std::uint64_t aligned = (pos_ + 3) & ~std::uint64_t{3};
  pos_ = aligned < data_.size() ? aligned : data_.size();
}

ByteCursor ByteCursor::sub(std::uint64_t offset, std::uint64_t length, std::string_view field) const {
  if (offset > data_.size() || length > data_.size() - offset) {
    fail(offset, field, RunsPastEnd("block", length));
  }
  return ByteCursor(data_.subspan(offset, length), base_ + offset);
}

ByteCursor ByteCursor::subToEnd(std::uint64_t offset, std::string_view field) const {
  if (offset > data_.size()) {
    fail(offset, field, "block start runs past the end");
  }
  return ByteCursor(data_.subspan(offset), base_ + offset);
}

void ByteCursor::requireArray(std::uint64_t count, std::uint64_t elementSize, std::string_view field) const {
  if (elementSize != 0 && count > std::numeric_limits<std::uint64_t>::max() / elementSize) {
    fail(pos_, field,
         "array of " + std::to_string(count) + " elements of " + std::to_string(elementSize) +
             " bytes overflows and runs past the end");
  }
  require(count * elementSize, field);
}

std::uint64_t ByteCursor::fittingCount(std::uint64_t count, std::uint64_t elementSize) const noexcept {
  if (elementSize == 0) {
    return count;
  }
  const std::uint64_t fit = remaining() / elementSize;
  return count < fit ? count : fit;
}

}  // namespace platform
