// Tag and text events written down ahead of their sending: a visit's
// events can be made on a worker thread, as plain units in one buffer, and
// sent in their turn on the caller's thread, which then reads one buffer
// from start to end instead of the pieces of a model made elsewhere.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "labels/CLabelPiece.h"

namespace markup {

class CRenderedEvents {
 public:
  /// One event as read back: a text, or a tag with its name and flags.
  struct Event {
    bool isTag = false;
    bool isStart = false;
    bool isEnd = false;
    bool isInline = false;
    std::u16string_view text;  // the text, or the tag as written
    std::u16string_view name;  // a tag's name
  };

  void AddTag(const CTagLabelPiece& tag);
  void AddTag(std::u16string_view text, std::u16string_view name, bool isStart, bool isEnd, bool isInline);
  void AddText(std::u16string_view text);
  /// The pieces as AddTag and AddText take them, in order.
  void AddPieces(const LabelPieceList& pieces);

  bool Empty() const { return units_.empty(); }
  /// Room for `units` units of events, so that a rendering whose size is
  /// known roughly grows its buffer once rather than by doubling.
  void Reserve(std::size_t units) { units_.reserve(units); }
  void Swap(CRenderedEvents& other) noexcept {
    units_.swap(other.units_);
    std::swap(hasContent, other.hasContent);
  }
  /// Calls `take(const Event&)` for every event in order.
  template <class Take>
  void ForEach(Take&& take) const;

  /// Set by whoever renders: whether the model had anything to show, which
  /// opens its group even when no event was written down.
  bool hasContent = false;

 private:
  // Each event: kind (flags | kTagBit), then a length and the units of the
  // text, then for a tag a length and the units of the name. A length takes
  // two units, low half first.
  static constexpr char16_t kTagBit = 8;
  void PutUnits(std::u16string_view units);
  std::vector<char16_t> units_;
};

template <class Take>
void CRenderedEvents::ForEach(Take&& take) const {
  const char16_t* at = units_.data();
  const char16_t* const end = at + units_.size();
  auto units = [&at]() {
    const std::size_t length = static_cast<std::size_t>(at[0]) | (static_cast<std::size_t>(at[1]) << 16);
    const std::u16string_view view(at + 2, length);
    at += 2 + length;
    return view;
  };
  Event event;
  while (at < end) {
    const char16_t kind = *at++;
    event.isTag = (kind & kTagBit) != 0;
    event.isStart = (kind & 4) != 0;
    event.isEnd = (kind & 2) != 0;
    event.isInline = (kind & 1) != 0;
    event.text = units();
    event.name = event.isTag ? units() : std::u16string_view();
    take(event);
  }
}

}  // namespace markup
