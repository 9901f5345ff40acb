#include "labels/CLabelPiece.h"

#include <iterator>

#include "platform/CodePages.h"

namespace markup {

namespace {
std::u16string Wide(std::string_view text) {
  return platform::CodePages::FromAnsi(text);
}
// Taking pieces off the front leaves empty slots; they are given back once
// they outnumber the pieces still held, so a list drained from the front
// (the translated document's, as the copy hands its pieces to the models)
// holds storage for at most twice the pieces it still has.
constexpr std::size_t kMinCompactSlots = 64;
}  // namespace

LabelPieceList::iterator LabelPieceList::erase(const_iterator first, const_iterator last) {
  const auto from = static_cast<size_type>(first - items_.cbegin());
  const auto to = static_cast<size_type>(last - items_.cbegin());
  if (from == to) return items_.begin() + static_cast<difference_type>(from);
  if (from - head_ < items_.size() - to) {
    // The front is shorter: it moves back over the range, and the slots it
    // leaves become part of the unused head.
    const auto base = items_.begin();
    std::move_backward(base + static_cast<difference_type>(head_), base + static_cast<difference_type>(from),
                       base + static_cast<difference_type>(to));
    const size_type removed = to - from;
    for (size_type i = head_; i < head_ + removed; ++i) items_[i].reset();
    head_ += removed;
    size_type next = to;  // the piece after the range stays where it was
    if (head_ >= kMinCompactSlots && head_ > size()) {
      next -= head_;
      Compact();
    }
    return items_.begin() + static_cast<difference_type>(next);
  }
  return items_.erase(first, last);
}

void LabelPieceList::Compact() {
  if (head_ == 0) return;
  // The pieces still held move into storage of their own size, so that the
  // old storage, the empty slots included, is given back.
  Storage rest;
  rest.reserve(size());
  rest.insert(rest.end(), std::make_move_iterator(begin()), std::make_move_iterator(end()));
  items_.swap(rest);
  head_ = 0;
}

std::shared_ptr<CTagLabelPiece> MakeStartTag(std::string_view tagText, std::string_view name) {
  return std::make_shared<CTagLabelPiece>(Wide(tagText), Wide(name), true, false, false);
}

std::shared_ptr<CTagLabelPiece> MakeEndTag(std::string_view tagText, std::string_view name) {
  return std::make_shared<CTagLabelPiece>(Wide(tagText), Wide(name), false, true, false);
}

std::shared_ptr<CTagLabelPiece> MakeStandaloneTag(std::string_view tagText, std::string_view name) {
  return std::make_shared<CTagLabelPiece>(Wide(tagText), Wide(name), false, false, false);
}

std::shared_ptr<CTagLabelPiece> MakeStartTag(std::u16string tagText, std::u16string name) {
  return std::make_shared<CTagLabelPiece>(std::move(tagText), std::move(name), true, false, false);
}

std::shared_ptr<CTagLabelPiece> MakeEndTag(std::u16string tagText, std::u16string name) {
  return std::make_shared<CTagLabelPiece>(std::move(tagText), std::move(name), false, true, false);
}

std::shared_ptr<CTagLabelPiece> MakeInlineTag(std::u16string text) {
  std::u16string name = text;
  return std::make_shared<CTagLabelPiece>(std::move(text), std::move(name), false, false, true);
}

std::shared_ptr<CTextLabelPiece> MakeTextPiece(std::u16string text) {
  return std::make_shared<CTextLabelPiece>(std::move(text));
}

}  // namespace markup
