// A private temporary folder: created exclusively for its owner (no other
// user can enter it, and no earlier folder is reused), and removed with
// everything in it when the owner lets it go, on every path out.
#pragma once

#include <optional>
#include <string>

namespace platform {

class TemporaryFolder {
 public:
  /// A new folder named from `prefix` in the system's temporary folder
  /// (TMPDIR, else /tmp); nothing when none can be created (the last error
  /// says why).
  static std::optional<TemporaryFolder> Create(const std::string& prefix);

  TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  TemporaryFolder(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::string& Path() const { return path_; }

 private:
  explicit TemporaryFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace platform
