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

/// Pages mapped from a file, unmapped when the object goes.
class FileMapping {
 public:
  FileMapping() = default;
  /// `size` bytes of the open file `fd` from its start, read-only; nothing
  /// (with errno set) when the system refuses.
  static std::optional<FileMapping> Map(int fd, std::size_t size);

  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();

  std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }

 private:
  void Release();
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

class ImageBytes {
 public:
  ImageBytes() = default;
  explicit ImageBytes(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)) {}
  /// Maps `size` bytes of the open file `fd` read-only; nothing (with errno
  /// set) when the system refuses.
  static std::optional<ImageBytes> Map(int fd, std::size_t size);

  /// Lets the memory of the bytes before `offset` go: of a mapping, the
  /// whole pages, which the file gives back if they are looked at again; a
  /// buffer keeps its bytes.
  void Forget(std::size_t offset) const;

  std::span<const std::uint8_t> View() const {
    return mapped_ ? std::span<const std::uint8_t>(mapped_.data(), mapped_.size())
                   : std::span<const std::uint8_t>(owned_);
  }

 private:
  std::vector<std::uint8_t> owned_;
  FileMapping mapped_;
};

}  // namespace platform
