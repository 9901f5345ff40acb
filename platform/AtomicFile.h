// A file that appears under its final name all at once: written under a
// temporary name in the target's folder, flushed, then renamed over the
// target. The file copy, move and registry save of the platform stand-ins all
// go through it, so a failure never leaves a partly written target.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

namespace platform {

/// A temporary file beside a target path that either replaces the target
/// (Commit) or is removed again when the object dies uncommitted.
class AtomicFile {
 public:
  /// Creates an empty temporary file (mode 0600 until Commit) in the folder
  /// of `target`. Sets the last error and returns nothing on failure.
  static std::optional<AtomicFile> CreateBeside(const std::string& target);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  int Fd() const { return fd_.Get(); }
  const std::string& TemporaryPath() const { return tempPath_; }

  /// Appends bytes, retrying short writes. Sets the last error on failure.
  bool Write(const std::uint8_t* data, std::size_t size);
  /// Overwrites bytes already written at `offset` (a field whose value is
  /// known only once the rest is out), retrying short writes. Sets the last
  /// error on failure.
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size);

  /// How Commit treats an existing target.
  enum class Existing { Replace, Refuse };

  /// Whether Commit flushes the file to disk before the rename.
  enum class Flush { Yes, No };

  /// Gives the file `mode`, flushes it to disk (unless told not to) and
  /// renames it to the target. With Existing::Refuse an existing target is
  /// left alone and the commit fails with kErrorFileExists, decided
  /// atomically by the rename itself where the file system allows it.
  bool Commit(mode_t mode, Existing existing = Existing::Replace, Flush flush = Flush::Yes);

 private:
  /// Writes all of `data`, at the file position or, when given, at `offset`.
  bool WriteAll(const std::uint8_t* data, std::size_t size, std::optional<std::uint64_t> offset);

  AtomicFile(UniqueFd fd, std::string tempPath, std::string target);

  UniqueFd fd_;
  std::string tempPath_;
  std::string target_;
  bool committed_ = false;
};

}  // namespace platform
