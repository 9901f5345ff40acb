// The bytes of an opened image or file: a buffer it owns, or a read-only
// private mapping of the file. Large binaries are mapped, so that opening
// one touches only the pages of its headers and resources, and large
// documents, so that reading one copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class ImageBytes {
 public:
  ImageBytes() = default;
  explicit ImageBytes(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)) {}
  /// Maps `size` bytes of the open file `fd` read-only; nothing (with errno
  /// set) when the system refuses.
  static std::optional<ImageBytes> Map(int fd, std::size_t size);

  ImageBytes(ImageBytes&& other) noexcept;
  ImageBytes& operator=(ImageBytes&& other) noexcept;
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;
  ~ImageBytes();

  /// Lets the memory of the bytes before `offset` go: of a mapping, the
  /// whole pages, which the file gives back if they are looked at again; a
  /// buffer keeps its bytes.
  void Forget(std::size_t offset);

  std::span<const std::uint8_t> View() const {
    return mapped_ ? std::span<const std::uint8_t>(mapped_, mappedSize_) : std::span<const std::uint8_t>(owned_);
  }

 private:
  void Release();
  std::vector<std::uint8_t> owned_;
  const std::uint8_t* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
};

}  // namespace platform
