// Document events as records of UTF-16 units in one buffer (a length is two
// units, low half first):
//   tag      'T' kind length name length text
//   text     'X' length text
//   segment  'S' count piece... has-target [count piece...]
// where a piece is a tag or text record. A thread that makes events for
// another writes them so: the other then reads one buffer from start to
// end, not strings made on another core.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/document/CBilingualDocument.h"

namespace host {

/// Units appended at the end without being cleared first: the records of
/// the events a file writer has taken and not yet formatted.
class RecordBuffer {
 public:
  RecordBuffer() = default;
  RecordBuffer(RecordBuffer&& other) noexcept
      : units_(std::move(other.units_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  RecordBuffer& operator=(RecordBuffer&& other) noexcept {
    units_ = std::move(other.units_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  /// Room for `count` more units at the end, to be written by the caller.
  char16_t* Extend(std::size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    char16_t* at = units_.get() + size_;
    size_ += count;
    return at;
  }
  /// Room for `count` units in all, so that filling up to that many does
  /// not move them.
  void Reserve(std::size_t count) {
    if (capacity_ < count) Grow(count - size_);
  }
  char16_t* Data() { return units_.get(); }
  const char16_t* End() const { return units_.get() + size_; }
  std::size_t Size() const { return size_; }
  std::u16string_view View() const { return {units_.get(), size_}; }
  void Clear() { size_ = 0; }

 private:
  void Grow(std::size_t count);
  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace host

namespace host::records {

constexpr char16_t kTagRecord = u'T';
constexpr char16_t kTextRecord = u'X';
constexpr char16_t kSegmentRecord = u'S';

// A record is made room for once and filled in place: the caller's thread
// copies every event, so its few units cost no more than the copy. (Inline,
// as every event passes here.)

/// Throws std::length_error.
[[noreturn]] void ThrowTooLong();
/// Throws std::length_error for a length a record cannot hold.
inline void CheckLength(std::size_t length) {
  if (length > 0xFFFFFFFFu) ThrowTooLong();
}
inline char16_t* PutLengthAt(char16_t* at, std::size_t length) {
  at[0] = static_cast<char16_t>(length & 0xFFFF);
  at[1] = static_cast<char16_t>(length >> 16);
  return at + 2;
}
// Most event texts are a few units: those are copied here, in two
// overlapping moves, instead of by a call.
inline void CopyUnits(char16_t* to, const char16_t* from, std::size_t count) {
  char* const out = reinterpret_cast<char*>(to);
  const char* const in = reinterpret_cast<const char*>(from);
  const std::size_t bytes = 2 * count;
  auto moves = [&]<std::size_t N>() {
    char head[N], tail[N];
    std::memcpy(head, in, N);
    std::memcpy(tail, in + bytes - N, N);
    std::memcpy(out, head, N);
    std::memcpy(out + bytes - N, tail, N);
  };
  if (bytes > 32)
    std::memcpy(out, in, bytes);
  else if (bytes >= 16)
    moves.template operator()<16>();
  else if (bytes >= 8)
    moves.template operator()<8>();
  else if (bytes >= 4)
    moves.template operator()<4>();
  else if (bytes == 2)
    *to = *from;
}
inline char16_t* PutUnitsAt(char16_t* at, std::u16string_view units) {
  at = PutLengthAt(at, units.size());
  CopyUnits(at, units.data(), units.size());
  return at + units.size();
}
inline void PutLength(RecordBuffer& to, std::size_t length) {
  CheckLength(length);
  PutLengthAt(to.Extend(2), length);
}
inline void PutUnit(RecordBuffer& to, char16_t unit) {
  *to.Extend(1) = unit;
}
inline void PutTagRecord(RecordBuffer& to, DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
  CheckLength(name.size());
  CheckLength(text.size());
  char16_t* at = to.Extend(6 + name.size() + text.size());
  *at++ = kTagRecord;
  *at++ = static_cast<char16_t>(kind);
  PutUnitsAt(PutUnitsAt(at, name), text);
}
inline void PutTextRecord(RecordBuffer& to, std::u16string_view text) {
  CheckLength(text.size());
  char16_t* at = to.Extend(3 + text.size());
  *at++ = kTextRecord;
  PutUnitsAt(at, text);
}
/// The event's record. A segment piece that is a tag must be an inline tag
/// (std::invalid_argument otherwise).
void PutEvent(RecordBuffer& to, const DocumentEvent& event);

/// Reads records back; they were written by the functions above, so they
/// are known to be whole.
class RecordReader {
 public:
  explicit RecordReader(std::u16string_view units) : units_(units) {}
  bool AtEnd() const { return at_ == units_.size(); }
  char16_t Peek() const { return units_[at_]; }
  char16_t Unit() { return units_[at_++]; }
  std::size_t Length() {
    const std::size_t low = Unit();
    return low | (static_cast<std::size_t>(Unit()) << 16);
  }
  std::u16string_view Units() {
    const std::size_t length = Length();
    const std::u16string_view units = units_.substr(at_, length);
    at_ += length;
    return units;
  }

 private:
  std::u16string_view units_;
  std::size_t at_ = 0;
};

}  // namespace host::records
