// The resource update services on top of the update file registry (see the
// header for the behaviour kept).
#include "platform/PeResourceUpdater.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/UpdateFileCache.h"

namespace platform {

namespace {

constexpr std::size_t kMaxNameUnits = 0xFFFF;  // the u16 length of a directory string

thread_local std::string lastFailure;

bool Fail(DWORD code, std::string text) {
  SetLastError(code);
  lastFailure = std::move(text);
  return false;
}

bool ValidId(const ResourceId& id) {
  return id.isNumber() || (!id.name().empty() && id.name().size() <= kMaxNameUnits);
}

}  // namespace

/// One change waiting for the commit.
struct PendingChange {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  std::optional<ResourceBlob> data;  ///< nothing: remove
};

struct ResourceUpdate {
  std::shared_ptr<UpdateFileState> state;
  bool deleteExisting = false;
  std::vector<PendingChange> changes;
};

namespace {

// Open handles; a handle that is not here is refused, as the system refuses
// a closed one.
class OpenUpdates {
 public:
  static OpenUpdates& Instance() {
    static auto* const instance = new OpenUpdates;  // handles may be ended from other objects' destructors
    return *instance;
  }
  ResourceUpdate* Add(std::unique_ptr<ResourceUpdate> update) {
    std::lock_guard lock(mutex_);
    ResourceUpdate* handle = update.get();
    open_.emplace(handle, std::move(update));
    return handle;
  }
  bool Contains(ResourceUpdate* handle) {
    std::lock_guard lock(mutex_);
    return open_.count(handle) != 0;
  }
  std::unique_ptr<ResourceUpdate> Take(ResourceUpdate* handle) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(handle);
    if (found == open_.end()) {
      return nullptr;
    }
    auto update = std::move(found->second);
    open_.erase(found);
    return update;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<ResourceUpdate*, std::unique_ptr<ResourceUpdate>> open_;
};

// Whether the resource exists once the handle's pending changes are
// applied: the last pending change of the same identity decides, otherwise
// the committed table.
DWORD Exists(const ResourceUpdate& update, const ResourceId& type, const ResourceId& name, std::uint16_t language) {
  for (auto it = update.changes.rbegin(); it != update.changes.rend(); ++it) {
    if (it->language == language && it->type == type && it->name == name) {
      return it->data ? kErrorSuccess : kErrorResourceLangNotFound;
    }
  }
  if (update.deleteExisting) {
    return kErrorResourceTypeNotFound;
  }
  return update.state->table.Lookup(type, name, language);
}

// access(W_OK) for `path`, which stat() described as `st`. A conversion
// begins thousands of updates of one file: the answer is kept for as long
// as the file's inode, permissions and status change time stay the same
// (a chmod, chown or ACL change moves the change time).
bool MayWrite(const std::string& path, const struct stat& st) {
  struct Answer {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    timespec changed{};
  };
  thread_local std::optional<Answer> lastWritable;
  if (lastWritable && lastWritable->device == st.st_dev && lastWritable->inode == st.st_ino &&
      lastWritable->mode == st.st_mode && lastWritable->changed.tv_sec == st.st_ctim.tv_sec &&
      lastWritable->changed.tv_nsec == st.st_ctim.tv_nsec && lastWritable->path == path)
    return true;
  if (::access(path.c_str(), W_OK) != 0) return false;
  lastWritable = Answer{path, st.st_dev, st.st_ino, st.st_mode, st.st_ctim};
  return true;
}

}  // namespace

ResourceUpdateHandle BeginUpdateResource(const std::string& path, bool deleteExisting) {
  lastFailure.clear();
  if (path.empty()) {
    Fail(kErrorPathNotFound, "empty path");
    return nullptr;
  }
  // One look at the file serves the existence, write and identity checks:
  // a conversion begins thousands of updates of the same file.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // The system tells a missing file from a missing folder on the way.
    const DWORD code = PathExists(FolderOf(path)) ? kErrorFileNotFound : kErrorPathNotFound;
    Fail(code, path + ": no such file");
    return nullptr;
  }
  // The system opens the file for writing here, so a read-only file fails
  // now rather than at the commit. access() lets root write anything; the
  // read-only state must still count (see FileSystem.h).
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || !MayWrite(path, st)) {
    const DWORD code =
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? kErrorAccessDenied : SetLastErrorFromErrno(errno);
    Fail(code == kErrorSuccess ? kErrorAccessDenied : code, path + ": the file cannot be written");
    return nullptr;
  }
  std::string failure;
  auto state = S_ISREG(st.st_mode) ? UpdateFileCache::Instance().Acquire(
                                         path, FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim}, failure)
                                   : UpdateFileCache::Instance().Acquire(path, failure);
  if (!state) {
    Fail(GetLastError(), failure);
    return nullptr;
  }
  {
    std::lock_guard lock(UpdateFileCache::Instance().mutex());
    if (state->damaged && !deleteExisting) {
      Fail(kErrorInvalidData, path + ": the resource directory is damaged (" + state->image->damage().back() +
                                  "); an update would drop the damaged resources");
      return nullptr;
    }
  }
  auto update = std::make_unique<ResourceUpdate>();
  update->state = std::move(state);
  update->deleteExisting = deleteExisting;
  return OpenUpdates::Instance().Add(std::move(update));
}

bool UpdateResource(ResourceUpdateHandle handle, const ResourceId& type, const ResourceId& name, std::uint16_t language,
                    std::span<const std::uint8_t> data) {
  // Only the calling thread uses a handle between begin and end, as with
  // the system's handles; the committed table is read under the lock.
  if (!handle || !OpenUpdates::Instance().Contains(handle)) {
    return Fail(kErrorInvalidHandle, "not an open resource update");
  }
  if (!ValidId(type) || !ValidId(name)) {
    return Fail(kErrorInvalidParameter, "resource type " + type.toString() + ", name " + name.toString() +
                                            ": a name must have 1 to 65535 UTF-16 units");
  }
  if (data.empty()) {
    DWORD found = kErrorSuccess;
    {
      std::lock_guard lock(UpdateFileCache::Instance().mutex());
      found = Exists(*handle, type, name, language);
    }
    if (found != kErrorSuccess) {
      return Fail(found, handle->state->path + ": no resource of type " + type.toString() + ", name " +
                             name.toString() + ", language " + std::to_string(language) + " to remove");
    }
    handle->changes.push_back({type, name, language, std::nullopt});
    return true;
  }
  handle->changes.push_back({type, name, language, ResourceBlob::Copy(data)});
  return true;
}

bool EndUpdateResource(ResourceUpdateHandle handle, bool discard) {
  const std::unique_ptr<ResourceUpdate> update = handle ? OpenUpdates::Instance().Take(handle) : nullptr;
  if (!update) {
    return Fail(kErrorInvalidHandle, "not an open resource update");
  }
  if (discard) {
    return true;
  }
  std::lock_guard lock(UpdateFileCache::Instance().mutex());
  const auto target = UpdateFileCache::Instance().CommitTarget(update->state);
  if (!target) {
    return Fail(GetLastError(), update->state->path + ": the file is gone; the update cannot be committed");
  }
  UpdateFileState& state = *target;
  if (update->deleteExisting) {
    state.table.Clear();
    state.damaged = false;
  }
  for (auto& change : update->changes) {
    if (change.data) {
      state.table.Put(change.type, change.name, change.language, std::move(*change.data));
    } else {
      // Another update of the same file may have removed it since; it is
      // gone either way.
      state.table.Remove(change.type, change.name, change.language);
    }
  }
  state.dirty = true;
  return true;
}

bool FlushUpdates(const std::string& path, UpdateWrite how) {
  std::string failure;
  if (UpdateFileCache::Instance().Flush(path, failure, how)) {
    return true;
  }
  lastFailure = failure;
  return false;
}

bool FlushAllUpdates() {
  std::string failure;
  if (UpdateFileCache::Instance().FlushAll(failure)) {
    return true;
  }
  lastFailure = failure;
  return false;
}

void DiscardUpdates(const std::string& path) {
  UpdateFileCache::Instance().Discard(path);
}

std::string LastResourceUpdateFailure() {
  return lastFailure;
}

}  // namespace platform
