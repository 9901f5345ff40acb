// The bytes of an opened image or file: a buffer it owns, or a read-only
// private mapping of the file. Large binaries are mapped, so that opening
// one touches only the pages of its headers and resources, and large
// documents, so that reading one copies nothing. And the bytes of a file
// being assembled from another, which may start as a copy-on-write mapping
// of it.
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
  /// `size` bytes of the open file `fd` from its start, private to this
  /// process, readable and, when `writable`, writable (copy on write);
  /// nothing (with errno set) when the system refuses.
  static std::optional<FileMapping> Map(int fd, std::size_t size, bool writable);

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
  void Forget(std::size_t offset);

  std::span<const std::uint8_t> View() const {
    return mapped_ ? std::span<const std::uint8_t>(mapped_.data(), mapped_.size())
                   : std::span<const std::uint8_t>(owned_);
  }

 private:
  std::vector<std::uint8_t> owned_;
  FileMapping mapped_;
};

/// The writable bytes of a file being assembled: a zeroed buffer of its own,
/// or a private writable mapping of the file it is assembled from. Such a
/// mapping holds that file's bytes from the start and costs a page of
/// memory only for each page written: a change in place of a binary of
/// tens of megabytes touches only the pages it changes, where a buffer
/// costs a page fault for each of its pages.
class WritableFileBytes {
 public:
  WritableFileBytes() = default;
  static WritableFileBytes Zeroed(std::size_t size);
  /// The first `size` bytes of the open file `fd`, which must have at least
  /// as many; nothing (with errno set) when the system refuses the mapping.
  static std::optional<WritableFileBytes> CopyOnWrite(int fd, std::size_t size);

  std::span<std::uint8_t> Span() { return {Data(), size()}; }
  std::span<const std::uint8_t> View() const { return {Data(), size()}; }
  std::size_t size() const { return mapped_ ? mapped_.size() : owned_.size(); }
  /// Whether the bytes started as the source file's (a mapping of it).
  bool copyOnWrite() const { return static_cast<bool>(mapped_); }

 private:
  std::uint8_t* Data() const { return mapped_ ? mapped_.data() : const_cast<std::uint8_t*>(owned_.data()); }
  std::vector<std::uint8_t> owned_;
  FileMapping mapped_;
};

}  // namespace platform
