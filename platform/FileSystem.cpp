// Windows file services on POSIX (see the header for the behaviour kept).
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/LastError.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

constexpr mode_t kAllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kDefaultUmask = 022;
constexpr std::size_t kCopyChunk = 1 << 16;

bool FailErrno(int err) {
  SetLastErrorFromErrno(err);
  return false;
}

bool FailWith(DWORD code) {
  SetLastError(code);
  return false;
}

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  return st;
}

bool HasNoWriteBit(const struct stat& st) {
  return (st.st_mode & kAllWriteBits) == 0;
}

// umask() can only be read by changing it, which races with other threads
// creating files; the kernel reports it in /proc/self/status instead, on
// a line "Umask:\t0022".
mode_t ProcessUmask() {
  constexpr std::string_view kUmaskField = "Umask:";
  std::string status;
  if (const UniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC)); fd) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      status.append(chunk, static_cast<std::size_t>(n));
    }
  }
  for (std::size_t start = 0; start < status.size();) {
    const std::size_t end = std::min(status.find('\n', start), status.size());
    const std::string_view line = std::string_view(status).substr(start, end - start);
    if (line.substr(0, kUmaskField.size()) == kUmaskField) {
      const std::string digits(line.substr(kUmaskField.size()));
      char* parsed = nullptr;
      errno = 0;
      const unsigned long mask = std::strtoul(digits.c_str(), &parsed, 8);
      if (parsed == digits.c_str() || errno == ERANGE) break;
      return static_cast<mode_t>(mask);
    }
    start = end + 1;
  }
  return kDefaultUmask;
}

// Copies the open regular file `in` (described by `st`) to `dst` through a
// temporary file, keeping its permissions and modification time.
bool CopyOpenFile(int in, const struct stat& st, const std::string& dst, AtomicFile::Existing existing,
                  CopyDurability durability = CopyDurability::Durable) {
  auto out = AtomicFile::CreateBeside(dst);
  if (!out) {
    return false;
  }
  // The kernel copies between the two files itself where it can. Where it
  // cannot (another kind of file system, an old kernel), or copies nothing
  // at all (an empty file, or one whose size the system does not know),
  // the bytes go through a buffer, from the start.
  bool copied = false;
  for (off_t done = 0;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out->Fd(), nullptr, kCopyChunk * 64, 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      break;
    }
    if (n < 0) {
      return FailErrno(errno);
    }
    if (n == 0) {
      copied = done > 0;
      break;
    }
    done += n;
  }
  std::vector<std::uint8_t> buffer(copied ? 0 : kCopyChunk);
  while (!copied) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return FailErrno(errno);
    }
    if (n == 0) {
      break;
    }
    if (!out->Write(buffer.data(), static_cast<std::size_t>(n))) {
      return false;
    }
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out->Fd(), times);  // the time is a courtesy; the copy stands without it
  return out->Commit(st.st_mode & kPermissionBits, existing,
                     durability == CopyDurability::Durable ? AtomicFile::Flush::Yes : AtomicFile::Flush::No);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool PathExists(const std::string& path) {
  if (!StatOf(path)) {
    return FailErrno(errno);
  }
  return true;
}

bool FileExists(const std::string& path) {
  const auto st = StatOf(path);
  if (!st) {
    return FailErrno(errno);
  }
  return S_ISREG(st->st_mode);
}

namespace {

// `path` opened for reading, with its status in `st`; an invalid descriptor
// when it cannot be opened (the last error from errno) or is no regular
// file (the last error `notRegular`). O_NONBLOCK keeps a FIFO from blocking
// the open until someone writes to it; a regular file reads as it would
// without it, and the flag is cleared for the reader all the same.
UniqueFd OpenRegularFile(const std::string& path, struct stat& st, DWORD notRegular) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    FailErrno(errno);
    return fd;
  }
  if (::fstat(fd.Get(), &st) != 0) {
    FailErrno(errno);
    return UniqueFd();
  }
  if (!S_ISREG(st.st_mode)) {
    FailWith(notRegular);
    return UniqueFd();
  }
  if (const int flags = ::fcntl(fd.Get(), F_GETFL); flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    FailErrno(errno);
    return UniqueFd();
  }
  return fd;
}

}  // namespace

bool CopyFile(const std::string& src, const std::string& dst, bool failIfExists, CopyDurability durability) {
  struct stat st {};
  UniqueFd in = OpenRegularFile(src, st, kErrorAccessDenied);
  if (!in) {
    return false;
  }
  if (const auto existing = StatOf(dst)) {
    if (failIfExists) {
      return FailWith(kErrorFileExists);
    }
    if (S_ISDIR(existing->st_mode) || HasNoWriteBit(*existing)) {
      return FailWith(kErrorAccessDenied);
    }
  }
  return CopyOpenFile(in.Get(), st, dst, failIfExists ? AtomicFile::Existing::Refuse : AtomicFile::Existing::Replace,
                      durability);
}

bool MoveFileReplace(const std::string& src, const std::string& dst) {
  struct stat from {};
  if (::lstat(src.c_str(), &from) != 0) {
    return FailErrno(errno);
  }
  const auto existing = StatOf(dst);
  if (existing && !SameFile(from, *existing)) {
    if (S_ISDIR(existing->st_mode) || HasNoWriteBit(*existing)) {
      return FailWith(kErrorAccessDenied);
    }
  }
  // The content goes to disk before it takes the target's name (a file
  // already flushed costs little here). One that cannot be opened for
  // reading moves as it is.
  if (S_ISREG(from.st_mode)) {
    if (UniqueFd file(::open(src.c_str(), O_RDONLY | O_CLOEXEC)); file && ::fsync(file.Get()) != 0) {
      return FailErrno(errno);
    }
  }
  if (::rename(src.c_str(), dst.c_str()) == 0) {
    return true;
  }
  if (errno != EXDEV) {
    return FailErrno(errno);
  }
  // Another file system: copy beside the target, rename over it, and only
  // then remove the source, so that a failure loses neither file.
  struct stat st {};
  UniqueFd in = OpenRegularFile(src, st, kErrorNotSameDevice);
  if (!in) {
    return false;
  }
  if (!CopyOpenFile(in.Get(), st, dst, AtomicFile::Existing::Replace)) {
    return false;
  }
  if (::unlink(src.c_str()) != 0) {
    return FailErrno(errno);
  }
  return true;
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return FailErrno(errno);
  }
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && HasNoWriteBit(st))) {
    return FailWith(kErrorAccessDenied);
  }
  if (::unlink(path.c_str()) != 0) {
    return FailErrno(errno);
  }
  return true;
}

bool IsWritable(const std::string& path) {
  if (const auto st = StatOf(path)) {
    // access() lets root write anything; the read-only state must still
    // count, as the read-only attribute does for every Windows user.
    if (HasNoWriteBit(*st)) {
      return FailWith(kErrorAccessDenied);
    }
    return ::access(path.c_str(), W_OK) == 0 || FailErrno(errno);
  }
  if (errno != ENOENT) {
    return FailErrno(errno);
  }
  return ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0 || FailErrno(errno);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  const auto st = StatOf(path);
  if (!st) {
    return FailErrno(errno);
  }
  mode_t mode = st->st_mode & kPermissionBits;
  if (readOnly) {
    mode &= ~kAllWriteBits;
  } else {
    // Write for whoever may read, as far as the umask lets new files be
    // written; the owner always gets it back.
    const mode_t mayRead = (mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 1;
    mode |= S_IWUSR | (mayRead & ~ProcessUmask() & kAllWriteBits);
  }
  if (::chmod(path.c_str(), mode) != 0) {
    return FailErrno(errno);
  }
  return true;
}

std::optional<bool> IsReadOnly(const std::string& path) {
  const auto st = StatOf(path);
  if (!st) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  return HasNoWriteBit(*st);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> CreatePrivateTemporaryFolder(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp makes the folder exclusively, with mode 0700.
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  return pattern;
}

bool RemoveEmptyFolder(const std::string& path) {
  if (::rmdir(path.c_str()) == 0) return true;
  SetLastErrorFromErrno(errno);
  return false;
}

bool CreateExclusive(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd) {
    return errno == EEXIST ? FailWith(kErrorFileExists) : FailErrno(errno);
  }
  return true;
}

namespace {

// Opens a regular file for reading; an invalid descriptor (last error set)
// otherwise.
UniqueFd OpenRegularForReading(const std::string& path, struct stat& st) {
  return OpenRegularFile(path, st, kErrorAccessDenied);
}

std::optional<std::vector<std::uint8_t>> ReadRest(int fd, const struct stat& st) {
  // Read straight into the result, sized for the file as it was when
  // opened; it grows only when the file has grown since, and one byte more
  // than its size lets the read that sees the end avoid growing it.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::max(bytes.size() * 2, kCopyChunk));
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      SetLastErrorFromErrno(errno);
      return std::nullopt;
    }
    if (n == 0) {
      bytes.resize(filled);
      return bytes;
    }
    filled += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::optional<ImageBytes> MapWholeFile(const std::string& path) {
  // Below this, reading costs less than setting up a mapping.
  constexpr off_t kMapFrom = off_t{1} << 20;
  struct stat st {};
  const UniqueFd fd = OpenRegularForReading(path, st);
  if (!fd) {
    return std::nullopt;
  }
  if (st.st_size >= kMapFrom) {
    if (auto mapped = ImageBytes::Map(fd.Get(), static_cast<std::size_t>(st.st_size))) {
      return mapped;
    }
  }
  auto bytes = ReadRest(fd.Get(), st);
  if (!bytes) {
    return std::nullopt;
  }
  return ImageBytes(std::move(*bytes));
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  struct stat st {};
  const UniqueFd fd = OpenRegularForReading(path, st);
  if (!fd) {
    return std::nullopt;
  }
  return ReadRest(fd.Get(), st);
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteFileAtomically(path, [&bytes](AtomicFile& out) { return out.Write(bytes.data(), bytes.size()); });
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(AtomicFile&)>& fill,
                         CopyDurability durability) {
  const mode_t mode = ModeForReplacing(path);
  auto out = AtomicFile::CreateBeside(path);
  return out && fill(*out) &&
         out->Commit(mode, AtomicFile::Existing::Replace,
                     durability == CopyDurability::Durable ? AtomicFile::Flush::Yes : AtomicFile::Flush::No);
}

mode_t ModeForReplacing(const std::string& path, const std::string& like) {
  constexpr mode_t kReadWriteExecute = 0777;
  if (const auto existing = StatOf(path)) return existing->st_mode & kReadWriteExecute;
  mode_t mode = 0666;
  if (!like.empty()) {
    if (const auto model = StatOf(like)) mode = model->st_mode;
  }
  return mode & kReadWriteExecute & ~ProcessUmask();
}

bool SetMode(const std::string& path, mode_t mode) {
  return ::chmod(path.c_str(), mode) == 0 || FailErrno(errno);
}

namespace {

// The lexical form of a folder path that the walk up in CreateFolders
// needs: a path has a relative part when it is more than separators, and
// its parent is the path without its last name (an empty last name after a
// final '/' counts as one), separators before that name included. "a/b/"
// -> "a/b", "a//b" -> "a", "/a" -> "/", "a" -> "", "/" -> "/".
bool HasRelativePart(std::string_view path) {
  return path.find_first_not_of('/') != std::string_view::npos;
}

std::string_view LastName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ParentOf(std::string_view path) {
  if (!HasRelativePart(path)) return path;
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash + 1 == path.size()) {
    // The last name is the empty one after a final '/': the parent is
    // everything before the separators that end the path.
    return path.substr(0, path.find_last_not_of('/') + 1);
  }
  const std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string_view::npos ? path.substr(0, 1) : path.substr(0, end + 1);
}

bool IsFolder(const std::string& path) {
  const auto st = StatOf(path);
  return st && S_ISDIR(st->st_mode);
}

// A name that stat() does not find, as opposed to one it may not look at.
bool IsNotFound(int err) {
  return err == ENOENT || err == ENOTDIR;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

bool CreateFolders(const std::string& path) {
  // The error codes are the callers' messages, so the order of the checks
  // matters: the missing folders are found walking up from `path` to the
  // first name that exists, which must be a folder, and are then made from
  // the top down.
  constexpr std::size_t kMaxMissing = 1000;
  if (path.empty()) return FailErrno(EINVAL);
  if (const auto st = StatOf(path)) return S_ISDIR(st->st_mode) || FailErrno(ENOTDIR);
  if (!IsNotFound(errno)) return FailErrno(errno);

  std::vector<std::string> missing;
  std::string folder = path;
  if (HasRelativePart(folder) && folder.back() == '/') folder = std::string(ParentOf(folder));
  for (;;) {
    // A "." or ".." is no folder to make; the walk goes on above it.
    if (const std::string_view name = LastName(folder); name == "." || name == "..") {
      folder = std::string(ParentOf(folder));
    } else {
      missing.push_back(folder);
      if (missing.size() > kMaxMissing) return FailErrno(ENAMETOOLONG);
      folder = std::string(ParentOf(missing.back()));
    }
    if (folder.empty()) break;
    if (const auto st = StatOf(folder)) {
      if (!S_ISDIR(st->st_mode)) return FailErrno(ENOTDIR);
      break;
    }
    // A folder that may not be looked at ends the walk: making the one
    // below it then says what is wrong.
    if (!IsNotFound(errno)) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) == 0) continue;
    const int err = errno;
    // Another process may have made it meanwhile.
    if (err != EEXIST || !IsFolder(*it)) return FailErrno(err);
  }
  return true;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) {
    SetLastError(kErrorInvalidParameter);
    return {};
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) {
    SetLastErrorFromErrno(error.value());
    return {};
  }
  return absolute.lexically_normal().string();
}

}  // namespace platform
