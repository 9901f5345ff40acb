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

void ByteCursor::failRead(std::uint64_t count, std::string_view field) const {
  fail(pos_, field, RunsPastEnd("read", count));
}

std::u16string ByteCursor::readString16(std::uint64_t count, std::string_view field) {
  requireArray(count, 2, field);
  // The whole run was checked above; decode it without a check per unit.
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  const std::uint8_t* at = data_.data() + pos_;
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
  pos_ += 2 * count;
  return text;
}

std::u16string ByteCursor::readSz16(std::string_view field) {
  // The terminator is found first, so the text is made at its size at once
  // instead of growing unit by unit.
  const std::uint8_t* at = data_.data() + pos_;
  const std::uint64_t units = remaining() / 2;
  std::uint64_t length = 0;
  while (length < units && (at[2 * length] | at[2 * length + 1]) != 0) ++length;
  if (length == units) {
    // Report the string's start: that is where a reader looks first.
    fail(pos_, field, "string without terminator runs past the end");
  }
  std::u16string text = readString16(length, field);
  pos_ += 2;
  return text;
}

void ByteCursor::seek(std::uint64_t offset, std::string_view field) {
  if (offset > data_.size()) {
    fail(offset, field, "seek runs past the end");
  }
  pos_ = offset;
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
