// Stand-in for the system's resource update services: one file under
// resource update, with the resources it will hold kept in memory until the
// file is written once, by Commit. Backward conversion removes and rewrites
// thousands of resources of its update file; the scanner's update test
// removes one resource of its copy and writes it back.
//
// The owner (the writer's conversion context, the scanner) opens the file
// once, applies every change of its run and commits at the end; nothing
// reaches the disk before, and dropping the object uncommitted leaves the
// file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/LastError.h"
#include "platform/PeImage.h"
#include "platform/ResourceId.h"
#include "platform/ResourceSectionBuilder.h"
#include "platform/ResourceTable.h"

namespace platform {

class ResourceUpdateFile {
 public:
  /// Opens `path` for resource updates. Nothing, with the last error and
  /// `failure` (naming the file) set, on failure: kErrorFileNotFound /
  /// kErrorPathNotFound, kErrorAccessDenied (read-only, a folder, no
  /// permission), kErrorBadExeFormat (not a PE image, or headers the updater
  /// cannot rewrite safely), kErrorInvalidData (a damaged resource tree: an
  /// update would lose the damaged resources).
  static std::unique_ptr<ResourceUpdateFile> Open(const std::string& path, std::string& failure);

  ResourceUpdateFile(const ResourceUpdateFile&) = delete;
  ResourceUpdateFile& operator=(const ResourceUpdateFile&) = delete;

  const std::string& Path() const noexcept { return path_; }

  /// Adds or replaces the resource (`type`, `name`, `language`) with a copy
  /// of `data`; empty `data` removes it, as the system's update call does.
  /// Names compare case-insensitively; a replaced name keeps the case it
  /// had. Removing a resource that is not there fails with
  /// kErrorResourceTypeNotFound, kErrorResourceNameNotFound or
  /// kErrorResourceLangNotFound (for the first level that lacks it) and
  /// changes nothing: a conversion removes only resources it read, so a miss
  /// means the file is not what it believes. An empty name, or one longer
  /// than 65,535 units, fails with kErrorInvalidParameter.
  bool Update(const ResourceId& type, const ResourceId& name, std::uint16_t language,
              std::span<const std::uint8_t> data);

  /// Writes the file with every change made so far: a new file beside it,
  /// flushed to disk and renamed over it, keeping its permissions. Nothing
  /// is written when nothing changed. Fails with the write's error
  /// (kErrorDiskFull, kErrorAccessDenied, kErrorNotSupported when the
  /// resources cannot be placed in the file...); the file is then as it was.
  bool Commit();

  /// What the last failed operation could not do, naming the file and the
  /// offset concerned.
  const std::string& LastFailure() const noexcept { return failure_; }

 private:
  ResourceUpdateFile(std::string path, std::unique_ptr<PeImage> image, ResourceTable table);
  bool Fail(DWORD code, std::string text);

  std::string path_;
  // The file as opened; the table's unchanged resources point into it.
  std::unique_ptr<PeImage> image_;
  ResourceTable table_;
  ResourceLayoutStyle style_;
  bool changed_ = false;
  std::string failure_;
};

}  // namespace platform
