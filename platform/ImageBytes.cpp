#include "platform/ImageBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform {

std::optional<ImageBytes> ImageBytes::Map(int fd, std::size_t size) {
  if (size == 0) return ImageBytes();
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) return std::nullopt;
  ImageBytes bytes;
  bytes.mapped_ = static_cast<const std::uint8_t*>(address);
  bytes.mappedSize_ = size;
  return bytes;
}

void ImageBytes::Forget(std::size_t offset) {
  if (!mapped_) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = std::min(offset, mappedSize_) / page * page;
  // A private mapping no one has written to: dropping its pages loses
  // nothing, they are read from the file again.
  if (length > 0) ::madvise(const_cast<std::uint8_t*>(mapped_), length, MADV_DONTNEED);
}

ImageBytes::ImageBytes(ImageBytes&& other) noexcept
    : owned_(std::move(other.owned_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

ImageBytes& ImageBytes::operator=(ImageBytes&& other) noexcept {
  if (this != &other) {
    Release();
    owned_ = std::move(other.owned_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
  }
  return *this;
}

ImageBytes::~ImageBytes() {
  Release();
}

void ImageBytes::Release() {
  if (mapped_) ::munmap(const_cast<std::uint8_t*>(mapped_), mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
}

}  // namespace platform
