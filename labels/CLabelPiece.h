// Label pieces, the common currency of the markup model: runs of plain text
// the translator edits, and tags (group and element tags, and inline tags
// for placeholders, escapes, hotkey markers and shortcut separators).
// Resource models own lists of pieces; copying a list shares the pieces.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace markup {

class CLabelPiece {
 public:
  /// Which of the two piece classes an object is, so that telling them
  /// apart costs no run-time type lookup.
  enum class Kind : std::uint8_t { Text, Tag };

  virtual ~CLabelPiece() = default;
  Kind PieceKind() const { return kind_; }

  /// Where the piece stands in the editor's document (start line and
  /// column, end line and column): set and used only by the verification
  /// plug-in.
  std::array<std::int32_t, 4> position{};

 protected:
  explicit CLabelPiece(Kind kind) : kind_(kind) {}
  CLabelPiece(const CLabelPiece&) = default;
  CLabelPiece& operator=(const CLabelPiece&) = default;

 private:
  Kind kind_;
};

// The numbers of a piece stand before its strings: a translated document
// makes a piece for every tag and text, and so they fill the room left after
// the base's kind instead of adding padding at the end.
class CTextLabelPiece final : public CLabelPiece {
 public:
  explicit CTextLabelPiece(std::u16string text) : CLabelPiece(Kind::Text), text(std::move(text)) {}
  /// 1 when the text belongs to a translated segment.
  std::int32_t segmentText = 0;
  std::u16string text;
};

class CTagLabelPiece final : public CLabelPiece {
 public:
  CTagLabelPiece(std::u16string tagText, std::u16string name, bool isStart, bool isEnd, bool isInline)
      : CLabelPiece(Kind::Tag),
        endFlag(isEnd ? 1 : 0),
        startFlag(isStart ? 1 : 0),
        inlineFlag(isInline ? 1 : 0),
        name(std::move(name)),
        tagText(std::move(tagText)) {}

  // Each 1 or 0; one byte each, as a document keeps a tag piece for every tag.
  std::uint8_t endFlag;
  std::uint8_t startFlag;
  std::uint8_t inlineFlag;
  std::u16string name;     // bare tag name; for an inline tag the tag text
  std::u16string tagText;  // the tag as written

  bool IsStart() const { return startFlag != 0; }
  bool IsEnd() const { return endFlag != 0; }
  bool IsInline() const { return inlineFlag != 0; }
  bool IsStandalone() const { return !IsStart() && !IsEnd() && !IsInline(); }
};

using LabelPiecePtr = std::shared_ptr<CLabelPiece>;

/// An ordered list of references to pieces, with the operations of a deque
/// the conversions use. The backward conversion takes each resource's
/// pieces off the front of one long list, so removing a range costs the
/// shorter side of it, as in a deque; unlike a deque, an empty list holds no
/// memory, which matters because every string, control and menu item of a
/// model has a list of its own.
class LabelPieceList {
  using Storage = std::vector<LabelPiecePtr>;

 public:
  using value_type = LabelPiecePtr;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = LabelPiecePtr&;
  using const_reference = const LabelPiecePtr&;
  using iterator = Storage::iterator;
  using const_iterator = Storage::const_iterator;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  LabelPieceList() = default;
  LabelPieceList(std::initializer_list<LabelPiecePtr> pieces) : items_(pieces) {}
  template <typename InputIt>
  LabelPieceList(InputIt first, InputIt last) : items_(first, last) {}
  LabelPieceList(const LabelPieceList& other) : items_(other.begin(), other.end()) {}
  LabelPieceList(LabelPieceList&& other) noexcept
      : items_(std::move(other.items_)), head_(std::exchange(other.head_, 0)) {}
  LabelPieceList& operator=(const LabelPieceList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  LabelPieceList& operator=(LabelPieceList&& other) noexcept {
    items_ = std::move(other.items_);
    head_ = std::exchange(other.head_, 0);
    other.items_.clear();
    return *this;
  }

  iterator begin() noexcept { return items_.begin() + static_cast<difference_type>(head_); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin() + static_cast<difference_type>(head_); }
  const_iterator end() const noexcept { return items_.end(); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  size_type size() const noexcept { return items_.size() - head_; }
  bool empty() const noexcept { return size() == 0; }
  reference operator[](size_type i) { return items_[head_ + i]; }
  const_reference operator[](size_type i) const { return items_[head_ + i]; }
  reference at(size_type i) { return items_.at(CheckedIndex(i)); }
  const_reference at(size_type i) const { return items_.at(CheckedIndex(i)); }
  reference front() { return items_[head_]; }
  const_reference front() const { return items_[head_]; }
  reference back() { return items_.back(); }
  const_reference back() const { return items_.back(); }

  void push_back(const LabelPiecePtr& piece) { items_.push_back(piece); }
  void push_back(LabelPiecePtr&& piece) { items_.push_back(std::move(piece)); }
  template <typename... Args>
  reference emplace_back(Args&&... args) {
    return items_.emplace_back(std::forward<Args>(args)...);
  }
  void pop_back() { items_.pop_back(); }
  void resize(size_type count) { items_.resize(head_ + count); }
  void push_front(LabelPiecePtr piece) {
    if (head_ == 0) {
      items_.insert(items_.begin(), std::move(piece));
      return;
    }
    items_[--head_] = std::move(piece);
  }
  void pop_front() { erase(begin()); }

  iterator insert(const_iterator at, LabelPiecePtr piece) { return items_.insert(at, std::move(piece)); }
  template <typename InputIt>
  iterator insert(const_iterator at, InputIt first, InputIt last) {
    return items_.insert(at, first, last);
  }
  iterator insert(const_iterator at, std::initializer_list<LabelPiecePtr> pieces) { return items_.insert(at, pieces); }

  iterator erase(const_iterator at) { return erase(at, at + 1); }
  /// Removes [first, last), moving whichever side of the range is shorter.
  iterator erase(const_iterator first, const_iterator last);

  template <typename InputIt>
  void assign(InputIt first, InputIt last) {
    Storage fresh(first, last);
    items_ = std::move(fresh);
    head_ = 0;
  }
  void clear() noexcept {
    items_.clear();
    head_ = 0;
  }
  void reserve(size_type count) { items_.reserve(head_ + count); }
  void shrink_to_fit() {
    Compact();
    items_.shrink_to_fit();
  }
  void swap(LabelPieceList& other) noexcept {
    items_.swap(other.items_);
    std::swap(head_, other.head_);
  }

  friend bool operator==(const LabelPieceList& a, const LabelPieceList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  size_type CheckedIndex(size_type i) const { return i < size() ? head_ + i : items_.size(); }
  void Compact();

  Storage items_;
  size_type head_ = 0;  ///< slots before it were taken off the front and are empty
};

// The piece constructors every kind uses. Narrow texts are converted with
// the thread's ANSI code page.
std::shared_ptr<CTagLabelPiece> MakeStartTag(std::string_view tagText, std::string_view name);
std::shared_ptr<CTagLabelPiece> MakeEndTag(std::string_view tagText, std::string_view name);
std::shared_ptr<CTagLabelPiece> MakeStandaloneTag(std::string_view tagText, std::string_view name);
/// The same tags from texts made in UTF-16 already, taken over as they are.
std::shared_ptr<CTagLabelPiece> MakeStartTag(std::u16string tagText, std::u16string name);
std::shared_ptr<CTagLabelPiece> MakeEndTag(std::u16string tagText, std::u16string name);
std::shared_ptr<CTagLabelPiece> MakeInlineTag(std::u16string text);
std::shared_ptr<CTextLabelPiece> MakeTextPiece(std::u16string text);

/// The piece as a tag or text, or nullptr when it is the other class.
inline const CTagLabelPiece* AsTag(const CLabelPiece* piece) {
  return piece && piece->PieceKind() == CLabelPiece::Kind::Tag ? static_cast<const CTagLabelPiece*>(piece) : nullptr;
}
inline const CTextLabelPiece* AsText(const CLabelPiece* piece) {
  return piece && piece->PieceKind() == CLabelPiece::Kind::Text ? static_cast<const CTextLabelPiece*>(piece) : nullptr;
}
inline const CTagLabelPiece* AsTag(const LabelPiecePtr& piece) {
  return AsTag(piece.get());
}
inline const CTextLabelPiece* AsText(const LabelPiecePtr& piece) {
  return AsText(piece.get());
}

}  // namespace markup
