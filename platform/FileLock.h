// An advisory lock on a lock file, held for the lifetime of the object. The
// registry stand-in takes it around every load-change-save so that processes
// sharing one registry folder never lose each other's writes.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/UniqueFd.h"

namespace platform {

/// flock() on a lock file; released when the object is destroyed.
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };

  /// Opens (creating it when missing, mode 0666 less the umask) `path` and
  /// waits for the lock. Sets the last error and returns nothing on failure.
  static std::optional<FileLock> Acquire(const std::string& path, Mode mode);

 private:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}

  // Closing the descriptor releases the lock; each Acquire opens the file
  // anew, so two threads of one process exclude each other as well.
  UniqueFd fd_;
};

}  // namespace platform
