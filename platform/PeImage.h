// A PE file opened as a data image: the stand-in for the system's module and
// resource services (open as data file, enumerate types/names/languages,
// find, load, lock, size, release). It is the only place where a source
// binary is read; nothing in it is ever executed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ImageBytes.h"
#include "platform/LastError.h"
#include "platform/PeHeaders.h"
#include "platform/PeResourceDirectory.h"
#include "platform/ResourceId.h"
#include "platform/RvaMap.h"

namespace platform {

/// The system's code for an enumeration that its callback stopped
/// (ERROR_RESOURCE_ENUM_USER_STOP).
inline constexpr DWORD kErrorResourceEnumUserStop = 15106;

/// A found resource; valid for the PeImage that returned it.
struct ResourceHandle {
  const void* image = nullptr;
  std::uint32_t index = 0;
};

/// A PE file read into memory once and then immutable: all const operations
/// may run on several threads at once. Data spans stay valid as long as the
/// PeImage lives (releasing the image is destroying it).
class PeImage {
 public:
  /// Reads the whole file at `path` (a narrow path, used as given). On
  /// failure returns nullptr and sets the last error: kErrorFileNotFound,
  /// kErrorPathNotFound (a folder on the way is missing), kErrorAccessDenied
  /// (no permission, or a folder), kErrorBadExeFormat (not a PE image, or
  /// truncated headers). `reason`, when given, receives a description.
  static std::unique_ptr<PeImage> Open(const std::string& path, std::string* reason = nullptr);
  /// The same checks on bytes already in memory; fails with
  /// kErrorBadExeFormat (or kErrorNotEnoughMemory).
  static std::unique_ptr<PeImage> FromBytes(std::vector<std::uint8_t> bytes, std::string* reason = nullptr);

  PeImage(const PeImage&) = delete;
  PeImage& operator=(const PeImage&) = delete;

  const PeHeaders& headers() const noexcept { return headers_; }
  const RvaMap& rvaMap() const noexcept { return rvaMap_; }
  const PeResourceDirectory& resources() const noexcept { return resources_; }
  std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
  /// Lets the memory of the bytes before `offset` go where the file can
  /// give it back (a mapped image); they read the same when looked at again.
  void Forget(std::size_t offset) const { storage_.Forget(offset); }
  /// Defects tolerated while reading headers and resources, each naming
  /// the file offset concerned. Damaged resources are left out of every
  /// enumeration and lookup; resources().unloadable() names those whose
  /// data is not in the file.
  const std::vector<std::string>& damage() const noexcept { return damage_; }

  // Enumerations visit entries in directory order. A callback returning
  // false stops the walk; the call then returns false with last error
  // kErrorResourceEnumUserStop. Exceptions from a callback pass through.
  // When there is nothing to visit the call returns false with last error
  // kErrorResourceDataNotFound (no resource directory),
  // kErrorResourceTypeNotFound, kErrorResourceNameNotFound or
  // kErrorResourceLangNotFound (the level asked for is missing or empty).
  // Success leaves the last error as it was.

  bool EnumTypes(const std::function<bool(const ResourceId&)>& visit) const;
  bool EnumNames(const ResourceId& type, const std::function<bool(const ResourceId&)>& visit) const;
  bool EnumLanguages(const ResourceId& type, const ResourceId& name,
                     const std::function<bool(std::uint16_t)>& visit) const;
  /// Every resource, in directory order.
  std::vector<ResourceEntryInfo> AllResources() const;

  /// The resource with exactly this type, name and language (names compare
  /// case-insensitively). Not found sets kErrorResourceDataNotFound,
  /// kErrorResourceTypeNotFound, kErrorResourceNameNotFound or
  /// kErrorResourceLangNotFound.
  std::optional<ResourceHandle> Find(const ResourceId& type, const ResourceId& name, std::uint16_t language) const;
  /// Size of the resource data in bytes; 0 with kErrorInvalidHandle for a
  /// handle of another image.
  std::uint32_t Size(ResourceHandle handle) const;
  /// The resource data; empty with kErrorInvalidHandle for a handle of
  /// another image.
  std::span<const std::uint8_t> Data(ResourceHandle handle) const;
  /// Everything known about a found resource.
  std::optional<ResourceEntryInfo> Info(ResourceHandle handle) const;

 private:
  PeImage(ImageBytes storage, PeHeaders headers, std::vector<std::string> damage);
  static std::unique_ptr<PeImage> FromStorage(ImageBytes storage, std::string* reason);

  const PeResourceDirectory::Type* findType(const ResourceId& type) const;
  static const PeResourceDirectory::Name* findName(const PeResourceDirectory::Type& type, const ResourceId& name);
  /// findType and findName that set the last error for what is missing:
  /// no resources at all, the type, the name.
  const PeResourceDirectory::Type* lookUpType(const ResourceId& type) const;
  const PeResourceDirectory::Name* lookUpName(const ResourceId& type, const ResourceId& name) const;
  bool validHandle(ResourceHandle handle) const;

  ImageBytes storage_;
  std::span<const std::uint8_t> bytes_;
  PeHeaders headers_;
  RvaMap rvaMap_;
  std::vector<std::string> damage_;
  PeResourceDirectory resources_;
};

}  // namespace platform
