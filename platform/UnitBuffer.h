// A growable buffer of UTF-16 units that the writer fills in place.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace platform {

/// UTF-16 units appended at the end without being cleared first: records
/// of events that one thread writes and another reads.
class UnitBuffer {
 public:
  UnitBuffer() = default;
  UnitBuffer(UnitBuffer&& other) noexcept
      : units_(std::move(other.units_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  UnitBuffer& operator=(UnitBuffer&& other) noexcept {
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
  char16_t* Data() { return units_.get(); }
  std::size_t Size() const { return size_; }
  std::u16string_view View() const { return {units_.get(), size_}; }
  void Clear() { size_ = 0; }

 private:
  void Grow(std::size_t count);
  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace platform
