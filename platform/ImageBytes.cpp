/*
 * Maps a file read-only and gives its pages back, early or at the end. ImageBytes::Map wraps what
 * FileMapping::Map makes; a move empties its source, so one owner's Release unmaps the address.
 * NoteMappedInput registers a new mapping and Release withdraws it.
 */
#include "platform/ImageBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/TemporaryFiles.h"

namespace platform {

std::optional<FileMapping> FileMapping::Map(int fd, std::size_t size) {
  // mmap refuses a length of zero, so an empty file succeeds here with a null mapping instead of
  // nullopt.
  if (size == 0) return FileMapping();
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) return std::nullopt;
  FileMapping mapping;
  mapping.data_ = static_cast<std::uint8_t*>(address);
  mapping.size_ = size;
  NoteMappedInput(address, size, fd);
  return mapping;
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileMapping::~FileMapping() {
  Release();
}

void FileMapping::Release() {
  if (data_) {
    // Comes before munmap, since the system may reuse the address once it is unmapped.
    ForgetMappedInput(data_);
    ::munmap(data_, size_);
  }
  data_ = nullptr;
  size_ = 0;
}

std::optional<ImageBytes> ImageBytes::Map(int fd, std::size_t size) {
  std::optional<FileMapping> mapping = FileMapping::Map(fd, size);
  if (!mapping) return std::nullopt;
  ImageBytes bytes;
  bytes.mapped_ = std::move(*mapping);
  return bytes;
}

void ImageBytes::Forget(std::size_t offset) const {
  if (!mapped_) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds down to keep the page that holds offset: with 4096-byte pages, 10000 gives 8192.
  const std::size_t length = std::min(offset, mapped_.size()) / page * page;
  // A private mapping no one has written to: dropping its pages loses
  // nothing, they are read from the file again.
  if (length > 0) ::madvise(mapped_.data(), length, MADV_DONTNEED);
}

}  // namespace platform
