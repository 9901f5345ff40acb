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
#include <string_view>

#include "host/document/CBilingualDocument.h"
#include "host/document/DocumentWriter.h"

namespace host::records {

constexpr char16_t kTagRecord = u'T';
constexpr char16_t kTextRecord = u'X';
constexpr char16_t kSegmentRecord = u'S';

/// Throws std::length_error for a length a record cannot hold.
void CheckLength(std::size_t length);
char16_t* PutLengthAt(char16_t* at, std::size_t length);
void PutLength(RecordBuffer& to, std::size_t length);
void PutUnit(RecordBuffer& to, char16_t unit);
void PutTagRecord(RecordBuffer& to, DocumentTagKind kind, std::u16string_view name, std::u16string_view text);
void PutTextRecord(RecordBuffer& to, std::u16string_view text);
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
