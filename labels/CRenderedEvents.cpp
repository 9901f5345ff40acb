#include "labels/CRenderedEvents.h"

#include <stdexcept>

namespace markup {

void CRenderedEvents::PutUnits(std::u16string_view units) {
  if (units.size() > 0xFFFFFFFFu) throw std::length_error("an event is too long to render");
  units_.push_back(static_cast<char16_t>(units.size() & 0xFFFF));
  units_.push_back(static_cast<char16_t>(units.size() >> 16));
  units_.insert(units_.end(), units.begin(), units.end());
}

void CRenderedEvents::AddTag(const CTagLabelPiece& tag) {
  AddTag(tag.tagText, tag.name, tag.IsStart(), tag.IsEnd(), tag.IsInline());
}

void CRenderedEvents::AddTag(std::u16string_view text, std::u16string_view name, bool isStart, bool isEnd,
                             bool isInline) {
  units_.push_back(static_cast<char16_t>(kTagBit | (isStart ? 4 : 0) | (isEnd ? 2 : 0) | (isInline ? 1 : 0)));
  PutUnits(text);
  PutUnits(name);
}

void CRenderedEvents::AddText(std::u16string_view text) {
  units_.push_back(0);
  PutUnits(text);
}

void CRenderedEvents::AddPieces(const LabelPieceList& pieces) {
  for (const LabelPiecePtr& piece : pieces) {
    if (const CTagLabelPiece* tag = AsTag(piece))
      AddTag(*tag);
    else if (const CTextLabelPiece* text = AsText(piece))
      AddText(text->text);
  }
}

}  // namespace markup
