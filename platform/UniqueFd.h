// Owner of one POSIX file descriptor, so that the file, registry and event
// log stand-ins never close a descriptor by hand on an error path.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

/// Move-only owner of a file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  explicit operator bool() const { return Valid(); }

  /// Closes the descriptor now; the close result of a descriptor that was
  /// only read from carries no information, so it is not reported.
  void Reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  /// Closes the descriptor and reports whether close() succeeded, for
  /// descriptors that were written to (close can report a late write error).
  bool Close() {
    if (fd_ < 0) {
      return true;
    }
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform
