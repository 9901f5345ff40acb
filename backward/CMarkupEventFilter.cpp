/*
 * Turns host tag and text events into label pieces, in document order, because TagPiece updates
 * the state that Keeps and TextPiece only read. Ask Keeps about a piece before the next TagPiece
 * call, which may change the answer.
 */
#include "backward/CMarkupEventFilter.h"

#include "labels/TagTests.h"

namespace backward {

std::shared_ptr<markup::CTagLabelPiece> CMarkupEventFilter::TagPiece(frame::ITag* tag) {
  std::u16string tagText, name;  // stay empty when a getter fails
  std::int32_t start = 0, end = 0, isInline = 0;
  tag->get_Text(&tagText);
  tag->get_Name(&name);
  tag->get_IsStartTag(&start);
  tag->get_IsEndTag(&end);
  tag->get_IsInline(&isInline);
  auto piece =
      std::make_shared<markup::CTagLabelPiece>(std::move(tagText), std::move(name), start != 0, end != 0, isInline != 0);
  // A tag with both flags set, or neither, counts as neither start nor end and leaves the state
  // unchanged.
  const bool isStartTag = piece->startFlag == 1 && piece->endFlag == 0;
  const bool isEndTag = piece->endFlag == 1 && piece->startFlag == 0;
  if (isStartTag && !piece->IsInline()) segment_ = false;
  if (isStartTag && markup::IsTextStartTag(*piece))
    inText_ = true;
  else if (isEndTag && markup::IsTextEndTag(*piece))
    inText_ = false;
  return piece;
}

bool CMarkupEventFilter::Keeps(const markup::CTagLabelPiece& piece) const {
  const bool standalone = piece.startFlag == 0 && piece.endFlag == 0;
  // With flags 0/0 and inline set, the piece is dropped outside text; an inline start tag (1/0) is
  // kept anywhere.
  return !(standalone && piece.IsInline() && !inText_);
}

std::shared_ptr<markup::CLabelPiece> CMarkupEventFilter::TextPiece(frame::IText* text) const {
  if (!inText_) return nullptr;
  std::u16string value;
  text->get_Text(&value);
  if (value.empty()) return nullptr;
  auto piece = markup::MakeTextPiece(std::move(value));
  piece->segmentText = segment_ ? 1 : 0;
  return piece;
}

}  // namespace backward
