// The process-wide registry of files under resource update (see the header).
#include "platform/UpdateFileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/PeHeaders.h"
#include "platform/PeLayoutWriter.h"

namespace platform {

namespace {

constexpr mode_t kPermissionBits = 07777;

std::optional<FileIdentity> IdentityFrom(const struct stat& st, mode_t* mode) {
  if (!S_ISREG(st.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return std::nullopt;
  }
  if (mode) {
    *mode = st.st_mode & kPermissionBits;
  }
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::optional<FileIdentity> StatIdentity(const std::string& path, mode_t* mode = nullptr) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  return IdentityFrom(st, mode);
}

// Whether `holder` and its image have no owner but the state itself and the
// table's data: letting them go unmaps the file.
bool OnlyHolder(const std::shared_ptr<UpdateFileState>& holder) {
  if (holder.use_count() != 1) return false;
  long fromTable = 0;
  for (const auto& [typeId, type] : holder->table.types())
    for (const auto& [nameId, name] : type.names)
      for (const auto& [language, blob] : name.languages)
        if (blob.owner && !blob.owner.owner_before(holder->image) && !holder->image.owner_before(blob.owner))
          ++fromTable;
  return holder->image.use_count() == 1 + fromTable;
}

// The byte ranges, in whole pages, where `bytes` differs from `old`.
std::vector<std::pair<std::size_t, std::size_t>> ChangedPages(std::span<const std::uint8_t> old,
                                                              std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kPage = 4096;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t at = 0; at < bytes.size(); at += kPage) {
    const std::size_t end = std::min(at + kPage, bytes.size());
    if (end <= old.size() && std::memcmp(old.data() + at, bytes.data() + at, end - at) == 0) continue;
    if (!ranges.empty() && ranges.back().second == at)
      ranges.back().second = end;
    else
      ranges.emplace_back(at, end);
  }
  return ranges;
}

// Writes the ranges `changed` of `bytes` over the content of `path` and
// cuts it to their length.
bool WriteOver(const std::string& path, std::span<const std::uint8_t> bytes,
               const std::vector<std::pair<std::size_t, std::size_t>>& changed) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  for (const auto& [from, to] : changed) {
    for (std::size_t done = from; done < to;) {
      const ssize_t n = ::pwrite(fd.Get(), bytes.data() + done, to - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

std::string Message(DWORD code) {
  return SystemMessage(code).value_or("error " + std::to_string(code));
}

// A conversion updates one file thousands of times by the same absolute
// path; its key, which does not depend on the current folder, is kept.
std::string KeyOf(const std::string& path) {
  thread_local std::string lastPath;
  thread_local std::string lastKey;
  if (!path.empty() && path.front() == '/' && path == lastPath) return lastKey;
  std::string key = AbsolutePath(path);
  if (!path.empty() && path.front() == '/') {
    lastPath = path;
    lastKey = key;
  }
  return key;
}

void FlushAtExit() {
  std::string ignored;
  UpdateFileCache::Instance().FlushAll(ignored);
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const noexcept {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

UpdateFileCache& UpdateFileCache::Instance() {
  static UpdateFileCache* const instance = [] {
    auto* cache = new UpdateFileCache;  // never destroyed, see the header
    std::atexit(FlushAtExit);
    return cache;
  }();
  return *instance;
}

std::optional<FileIdentity> UpdateFileCache::IdentityOf(const std::string& path) {
  return StatIdentity(path);
}

std::shared_ptr<UpdateFileState> UpdateFileCache::Acquire(const std::string& path, std::string& failure) {
  const auto identity = IdentityOf(path);
  if (!identity) {
    failure = path + ": cannot open: " + Message(GetLastError());
    return nullptr;
  }
  return Acquire(path, *identity, failure);
}

std::shared_ptr<UpdateFileState> UpdateFileCache::Acquire(const std::string& path, const FileIdentity& fileIdentity,
                                                          std::string& failure) {
  const std::optional<FileIdentity> identity = fileIdentity;
  const std::string key = KeyOf(path);
  {
    std::lock_guard lock(mutex_);
    if (const auto found = states_.find(key); found != states_.end()) {
      if (found->second->identity == *identity) {
        return found->second;
      }
      // Changed on disk since it was loaded: that change replaced whatever
      // was committed here.
      states_.erase(found);
      count_ = states_.size();
    }
  }
  // Opened as every image is (a large file is mapped, not read): the state
  // is dropped before any file service changes the file in place, and the
  // file is only ever replaced by renaming a new one over it, which leaves
  // the mapped file as it was.
  std::string reason;
  std::shared_ptr<const PeImage> image = PeImage::Open(path, &reason);
  if (!image) {
    // The opening's own reasons name the file; the format's do not.
    failure = reason.rfind(path + ": ", 0) == 0 ? reason : path + ": " + reason;
    return nullptr;
  }
  // The reader tolerates damaged headers; rewriting a file whose section
  // table or data directories were only partly read could corrupt it.
  PeHeaderReport report;
  ReadPeHeaders(image->bytes(), report);
  if (!report.damage.empty()) {
    SetLastError(kErrorBadExeFormat);
    failure = path + ": " + report.damage.front();
    return nullptr;
  }
  auto state = std::make_shared<UpdateFileState>();
  state->path = key;
  state->identity = *identity;
  state->damaged = image->damage().size() > report.damage.size();
  auto table = ResourceTable::Load(*image, image, reason);
  if (!table) {
    SetLastError(kErrorInvalidData);
    failure = path + ": " + reason;
    return nullptr;
  }
  state->table = std::move(*table);
  state->style = ResourceLayoutStyle::Detect(*image, state->table);
  state->image = std::move(image);

  std::lock_guard lock(mutex_);
  const auto [at, inserted] = states_.try_emplace(key, state);
  if (!inserted && !(at->second->identity == *identity)) {
    at->second = state;
  }
  count_ = states_.size();
  return at->second;
}

std::shared_ptr<UpdateFileState> UpdateFileCache::CommitTarget(const std::shared_ptr<UpdateFileState>& state) {
  if (const auto found = states_.find(state->path); found != states_.end()) {
    return found->second;
  }
  // Flushed since the update began: the file holds exactly this state.
  const auto identity = IdentityOf(state->path);
  if (!identity) {
    return nullptr;
  }
  state->identity = *identity;
  states_.emplace(state->path, state);
  count_ = states_.size();
  return state;
}

bool UpdateFileCache::WriteOut(std::shared_ptr<UpdateFileState>& holder, std::string& failure, UpdateWrite how) {
  UpdateFileState& state = *holder;
  mode_t mode = 0;
  // The file as it is now, still the one loaded: the new content may then
  // start as a copy-on-write mapping of it.
  const UniqueFd source(::open(state.path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!source || ::fstat(source.Get(), &st) != 0) {
    return true;  // deleted behind our back: nothing to write
  }
  const auto identity = IdentityFrom(st, &mode);
  if (!identity || !(*identity == state.identity)) {
    return true;  // replaced behind our back: nothing to write
  }
  PeLayoutWriter writer(*state.image);
  PeLayoutWriter::Failure why;
  const auto bytes = writer.Write(state.table, state.style, why, source.Get());
  if (!bytes) {
    SetLastError(why.code);
    failure = state.path + ": cannot place the resources: " + why.text;
    return false;
  }
  if (how == UpdateWrite::InPlace && OnlyHolder(holder)) {
    // Only the pages that change are written, so that the flush before the
    // move has only them to write. The image, which holds the file's
    // content, goes with the table whose data points into it before the
    // content changes (and possibly shrinks) under it.
    const auto changed = ChangedPages(state.image->bytes(), bytes->View());
    state.table.Clear();
    state.image.reset();
    if (WriteOver(state.path, bytes->View(), changed)) return true;
    failure = state.path + ": cannot write the updated file: " + Message(GetLastError());
    holder.reset();
    return false;
  }
  auto out = AtomicFile::CreateBeside(state.path);
  if (!out || !out->Write(bytes->View().data(), bytes->size()) || !out->Commit(mode)) {
    failure = state.path + ": cannot write the updated file: " + Message(GetLastError());
    return false;
  }
  return true;
}

bool UpdateFileCache::Flush(const std::string& path, std::string& failure, UpdateWrite how) {
  if (count_ == 0) {
    return true;
  }
  const std::string key = KeyOf(path);
  std::lock_guard lock(mutex_);
  const auto found = states_.find(key);
  if (found == states_.end()) {
    return true;
  }
  if (found->second->dirty && !WriteOut(found->second, failure, how)) {
    // A failed write in place took the state with it.
    if (!found->second) {
      states_.erase(found);
      count_ = states_.size();
    }
    return false;
  }
  states_.erase(found);
  count_ = states_.size();
  return true;
}

bool UpdateFileCache::FlushAll(std::string& failure) {
  std::lock_guard lock(mutex_);
  bool ok = true;
  DWORD firstCode = kErrorSuccess;
  for (auto it = states_.begin(); it != states_.end();) {
    std::string why;
    if (it->second->dirty && !WriteOut(it->second, why, UpdateWrite::Replace)) {
      if (ok) {
        firstCode = GetLastError();
        failure = why;
      }
      ok = false;
      ++it;
      continue;
    }
    it = states_.erase(it);
  }
  count_ = states_.size();
  if (!ok) {
    SetLastError(firstCode);
  }
  return ok;
}

void UpdateFileCache::Discard(const std::string& path) {
  if (count_ == 0) {
    return;
  }
  const std::string key = KeyOf(path);
  std::lock_guard lock(mutex_);
  states_.erase(key);
  count_ = states_.size();
}

}  // namespace platform
