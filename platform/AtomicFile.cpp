// Temporary-file-and-rename writes for the platform stand-ins (see the header).
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TemporaryFiles.h"

namespace platform {
namespace {

// A long target name must still leave room for the suffix within NAME_MAX.
constexpr std::size_t kMaxBaseLength = 120;
constexpr int kNameAttempts = 100;

// The process id and a counter make the name unique among the processes
// that write beside the same target; the exclusive create below retries
// should a stray file of an earlier process hold it.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::string base = FileNameOf(target).substr(0, kMaxBaseLength);
  return FolderOf(target) + "/." + base + ".qvtmp." + std::to_string(::getpid()) + "." +
         std::to_string(counter.fetch_add(1));
}

void SyncFolder(const std::string& path) {
  // Makes the rename itself durable. Some file systems refuse fsync on a
  // directory; the data is already safe then, so the result is ignored.
  UniqueFd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) {
    ::fsync(dir.Get());
  }
}

// renameat2(RENAME_NOREPLACE) decides "target exists" atomically; file
// systems without it get link(), which fails on an existing name as well.
// Returns 0 or an errno value.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return errno;
  }
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno;
  }
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

std::optional<AtomicFile> AtomicFile::CreateBeside(const std::string& target) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName(target);
    const EndingSignalsHeld held;
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd) {
      NoteTemporary(name);
      return AtomicFile(std::move(fd), std::move(name), target);
    }
    if (errno != EEXIST) {
      SetLastErrorFromErrno(errno);
      return std::nullopt;
    }
  }
  SetLastError(kErrorFileExists);
  return std::nullopt;
}

AtomicFile::AtomicFile(UniqueFd fd, std::string tempPath, std::string target)
    : fd_(std::move(fd)), tempPath_(std::move(tempPath)), target_(std::move(target)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      tempPath_(std::move(other.tempPath_)),
      target_(std::move(other.target_)),
      committed_(std::exchange(other.committed_, true)) {}

AtomicFile::~AtomicFile() {
  if (!committed_) {
    fd_.Reset();
    ::unlink(tempPath_.c_str());
    ForgetTemporary(tempPath_);
  }
}

bool AtomicFile::Write(const std::uint8_t* data, std::size_t size) {
  return WriteAll(data, size, std::nullopt);
}

bool AtomicFile::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  return WriteAll(data, size, offset);
}

bool AtomicFile::WriteAll(const std::uint8_t* data, std::size_t size, std::optional<std::uint64_t> offset) {
  while (size > 0) {
    const ssize_t n = offset ? ::pwrite(fd_.Get(), data, size, static_cast<off_t>(*offset))
                             : ::write(fd_.Get(), data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      SetLastErrorFromErrno(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    if (offset) *offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool AtomicFile::Commit(mode_t mode, Existing existing, Flush flush) {
  if (::fchmod(fd_.Get(), mode) != 0 || (flush == Flush::Yes && ::fsync(fd_.Get()) != 0)) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (!fd_.Close()) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (existing == Existing::Refuse) {
    if (const int err = RenameNoReplace(tempPath_, target_); err != 0) {
      if (err == EEXIST) {
        SetLastError(kErrorFileExists);
      } else {
        SetLastErrorFromErrno(err);
      }
      return false;
    }
  } else if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  committed_ = true;
  ForgetTemporary(tempPath_);
  if (flush == Flush::Yes) SyncFolder(target_);
  return true;
}

}  // namespace platform
