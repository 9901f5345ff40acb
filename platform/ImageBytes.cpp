#include "platform/ImageBytes.h"

#include <sys/mman.h>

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
