#include "platform/UnitBuffer.h"

#include <algorithm>
#include <string>

namespace platform {

void UnitBuffer::Grow(std::size_t count) {
  // At least doubled: a writer's chunks, reused, stop growing soon.
  const std::size_t wanted = std::max({size_ + count, capacity_ * 2, std::size_t{256}});
  auto units = std::make_unique_for_overwrite<char16_t[]>(wanted);
  if (size_ > 0) std::char_traits<char16_t>::copy(units.get(), units_.get(), size_);
  units_ = std::move(units);
  capacity_ = wanted;
}

}  // namespace platform
