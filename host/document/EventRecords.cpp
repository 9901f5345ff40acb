#include "host/document/EventRecords.h"

#include <stdexcept>

namespace host::records {

namespace {

void CheckSegmentPiece(const SegmentPiece& piece) {
  if (const auto* tag = std::get_if<DocumentTag>(&piece); tag && tag->kind != DocumentTagKind::kInline)
    throw std::invalid_argument("a segment holds only text and inline tags");
}

char16_t* PutUnitsAt(char16_t* at, std::u16string_view units) {
  at = PutLengthAt(at, units.size());
  std::char_traits<char16_t>::copy(at, units.data(), units.size());
  return at + units.size();
}

void PutPieces(RecordBuffer& to, const SegmentPieces& pieces);

}  // namespace

void CheckLength(std::size_t length) {
  if (length > 0xFFFFFFFFu) throw std::length_error("a document event is too long");
}

// A record is made room for once and filled in place: the caller's thread
// copies every event, so its few units cost no more than the copy.
char16_t* PutLengthAt(char16_t* at, std::size_t length) {
  at[0] = static_cast<char16_t>(length & 0xFFFF);
  at[1] = static_cast<char16_t>(length >> 16);
  return at + 2;
}

void PutLength(RecordBuffer& to, std::size_t length) {
  CheckLength(length);
  PutLengthAt(to.Extend(2), length);
}

void PutUnit(RecordBuffer& to, char16_t unit) {
  *to.Extend(1) = unit;
}

void PutTagRecord(RecordBuffer& to, DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
  CheckLength(name.size());
  CheckLength(text.size());
  char16_t* at = to.Extend(6 + name.size() + text.size());
  *at++ = kTagRecord;
  *at++ = static_cast<char16_t>(kind);
  PutUnitsAt(PutUnitsAt(at, name), text);
}

void PutTextRecord(RecordBuffer& to, std::u16string_view text) {
  CheckLength(text.size());
  char16_t* at = to.Extend(3 + text.size());
  *at++ = kTextRecord;
  PutUnitsAt(at, text);
}

namespace {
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

void PutEvent(RecordBuffer& to, const DocumentEvent& event) {
  if (const auto* tag = std::get_if<DocumentTag>(&event)) {
    PutTagRecord(to, tag->kind, tag->name, tag->text);
  } else if (const auto* text = std::get_if<DocumentText>(&event)) {
    PutTextRecord(to, text->text);
  } else {
    const DocumentSegment& segment = std::get<DocumentSegment>(event);
    for (const SegmentPiece& piece : segment.source) CheckSegmentPiece(piece);
    if (segment.target)
      for (const SegmentPiece& piece : *segment.target) CheckSegmentPiece(piece);
    PutUnit(to, kSegmentRecord);
    PutPieces(to, segment.source);
    PutUnit(to, static_cast<char16_t>(segment.target ? 1 : 0));
    if (segment.target) PutPieces(to, *segment.target);
  }
}

}  // namespace host::records
