/*
 * Turns whole document events into unit records that can be read back from start to end, and grows
 * the buffer that holds them.
 */
#include "host/document/EventRecords.h"

#include <algorithm>
#include <stdexcept>

namespace host {

// Moves the units to a new array, so pointers got earlier from Extend, Data or End are dead
// afterwards. size_ stays as it is; Extend adds its count itself.
void RecordBuffer::Grow(std::size_t count) {
  // At least doubled: a writer's chunks, reused, stop growing soon.
  const std::size_t wanted = std::max({size_ + count, capacity_ * 2, std::size_t{256}});
  auto units = std::make_unique_for_overwrite<char16_t[]>(wanted);
  if (size_ > 0) std::char_traits<char16_t>::copy(units.get(), units_.get(), size_);
  units_ = std::move(units);
  capacity_ = wanted;
}

}  // namespace host

namespace host::records {

namespace {

void CheckSegmentPiece(const SegmentPiece& piece) {
  if (const auto* tag = std::get_if<DocumentTag>(&piece); tag && tag->kind != DocumentTagKind::kInline)
    throw std::invalid_argument("a segment holds only text and inline tags");
}

void PutPieces(RecordBuffer& to, const SegmentPieces& pieces) {
  PutLength(to, pieces.size());
  for (const SegmentPiece& piece : pieces) {
    if (const auto* text = std::get_if<DocumentText>(&piece)) {
      PutTextRecord(to, text->text);
    } else {
      const DocumentTag& tag = std::get<DocumentTag>(piece);
      PutTagRecord(to, tag.kind, tag.name, tag.text);
    }
  }
}

}  // namespace

void ThrowTooLong() {
  throw std::length_error("a document event is too long");
}

void PutEvent(RecordBuffer& to, const DocumentEvent& event) {
  if (const auto* tag = std::get_if<DocumentTag>(&event)) {
    PutTagRecord(to, tag->kind, tag->name, tag->text);
  } else if (const auto* text = std::get_if<DocumentText>(&event)) {
    PutTextRecord(to, text->text);
  } else {
    const DocumentSegment& segment = std::get<DocumentSegment>(event);
    // Source and target pieces are both checked before the first unit goes out, so a tag that is
    // not inline leaves the buffer untouched.
    for (const SegmentPiece& piece : segment.source) CheckSegmentPiece(piece);
    if (segment.target)
      for (const SegmentPiece& piece : *segment.target) CheckSegmentPiece(piece);
    PutUnit(to, kSegmentRecord);
    PutPieces(to, segment.source);
    // An empty target still writes 1 and then a count of 0, which keeps it apart from no target. A
    // source of the one text "Hi" without a target gives S 1 0 X 2 0 H i 0.
    PutUnit(to, static_cast<char16_t>(segment.target ? 1 : 0));
    if (segment.target) PutPieces(to, *segment.target);
  }
}

}  // namespace host::records
