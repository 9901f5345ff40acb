// The process-wide registry of files under resource update: for each file
// its loaded image, its committed resource table and whether that table
// still has to reach the disk. The resource update services work on it; the
// file services flush or discard it (see PeResourceUpdater.h).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/LastError.h"
#include "platform/PeImage.h"
#include "platform/PeResourceUpdater.h"
#include "platform/ResourceSectionBuilder.h"
#include "platform/ResourceTable.h"

namespace platform {

/// What identifies the file content a state was loaded from.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileIdentity& other) const noexcept;
};

/// The committed state of one file.
struct UpdateFileState {
  std::string path;  ///< absolute path the file is written back to
  FileIdentity identity;
  std::shared_ptr<const PeImage> image;
  ResourceTable table;
  ResourceLayoutStyle style;
  bool damaged = false;  ///< the image's tree lost entries the table lacks
  bool dirty = false;    ///< committed changes not yet on disk
};

class UpdateFileCache {
 public:
  /// The registry. It lives until the process ends (file services may run
  /// in other objects' destructors); what is still pending at exit is
  /// written then, when failures can no longer be reported.
  static UpdateFileCache& Instance();

  UpdateFileCache(const UpdateFileCache&) = delete;
  UpdateFileCache& operator=(const UpdateFileCache&) = delete;

  /// The state of `path`, loaded from disk unless a state of the same file
  /// content is cached. Nothing, with the last error and `failure` set,
  /// when the file cannot be read or is no PE image the updater can
  /// rewrite.
  std::shared_ptr<UpdateFileState> Acquire(const std::string& path, std::string& failure);
  /// Acquire for a caller that has just examined the file: `identity` is
  /// what stat() told it (a regular file).
  std::shared_ptr<UpdateFileState> Acquire(const std::string& path, const FileIdentity& identity, std::string& failure);
  /// The identity of the regular file `path`; nothing (last error set) when
  /// it cannot be examined or is no regular file.
  static std::optional<FileIdentity> IdentityOf(const std::string& path);

  /// Serialises every access to the states and their tables.
  std::mutex& mutex() noexcept { return mutex_; }

  /// The state a commit made through `state` must change, the caller
  /// holding the mutex: the registered state of its file, or `state` itself,
  /// registered again, when a flush wrote it out in the meantime. Nothing
  /// (with the last error set) when the file is gone.
  std::shared_ptr<UpdateFileState> CommitTarget(const std::shared_ptr<UpdateFileState>& state);

  bool Flush(const std::string& path, std::string& failure, UpdateWrite how = UpdateWrite::Replace);
  bool FlushAll(std::string& failure);
  void Discard(const std::string& path);

 private:
  UpdateFileCache() = default;
  // Writes one state; the caller holds the mutex.
  static bool WriteOut(std::shared_ptr<UpdateFileState>& state, std::string& failure, UpdateWrite how);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<UpdateFileState>> states_;
  /// states_.size(), read without the lock by the file services' hooks.
  std::atomic<std::size_t> count_{0};
};

}  // namespace platform
