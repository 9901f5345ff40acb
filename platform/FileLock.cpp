// Lock-file locking for the registry stand-in (see the header).
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/LastError.h"

namespace platform {

std::optional<FileLock> FileLock::Acquire(const std::string& path, Mode mode) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS) && mode == Mode::Shared) {
    // A reader of a registry it may not change can still take a shared
    // lock on an existing lock file opened for reading only.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  UniqueFd owned(fd);
  const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
  while (::flock(owned.Get(), operation) != 0) {
    if (errno != EINTR) {
      SetLastErrorFromErrno(errno);
      return std::nullopt;
    }
  }
  return FileLock(std::move(owned));
}

}  // namespace platform
