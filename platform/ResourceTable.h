// The editable resource tree of an update file (type → name → language →
// data), kept in the order the system requires of a resource directory. The
// resource updater loads it from a PeImage, applies additions, replacements
// and removals to it, and the section builder writes it out again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/ResourceId.h"

namespace platform {

class PeImage;

/// The order of a resource directory's entries: named entries first, sorted
/// by their upper-cased UTF-16 code units (a prefix before its extensions),
/// then numbered entries in ascending order. Names that differ only in case
/// are equivalent, as they are to the system's lookup.
struct ResourceIdOrder {
  bool operator()(const ResourceId& a, const ResourceId& b) const noexcept;
};

/// The header fields of a resource directory that carry no structure.
struct ResourceDirectoryHeader {
  std::uint32_t characteristics = 0;
  std::uint32_t timeDateStamp = 0;
  std::uint16_t majorVersion = 0;
  std::uint16_t minorVersion = 0;
};

/// The bytes of one resource. Data read from a file points into the file's
/// image, which outlives the table (`owner` is empty); new data owns its
/// copy through `owner`.
struct ResourceBlob {
  std::shared_ptr<const void> owner;
  std::span<const std::uint8_t> bytes;
  std::uint32_t codePage = 0;  ///< the data entry's CodePage, kept as read

  static ResourceBlob Copy(std::span<const std::uint8_t> data);
};

class ResourceTable {
 public:
  struct Name {
    ResourceId id;  ///< as first stored (its case is kept)
    std::map<std::uint16_t, ResourceBlob> languages;
  };
  struct Type {
    ResourceId id;
    std::map<ResourceId, Name, ResourceIdOrder> names;
  };
  using Types = std::map<ResourceId, Type, ResourceIdOrder>;

  ResourceTable() = default;

  /// Every resource of `image`, pointing into its bytes. Fails with
  /// a description when the tree holds two entries that the system cannot
  /// tell apart (one of them would be lost).
  static std::optional<ResourceTable> Load(const PeImage& image, std::string& error);

  /// Adds or replaces a resource (new data gets code page 0, as the system
  /// writes it).
  void Put(const ResourceId& type, const ResourceId& name, std::uint16_t language, ResourceBlob blob);
  /// Removes a resource. When it is missing, nothing changes and the result
  /// is kErrorResourceTypeNotFound, kErrorResourceNameNotFound or
  /// kErrorResourceLangNotFound for the first level that lacks it.
  DWORD Remove(const ResourceId& type, const ResourceId& name, std::uint16_t language);
  /// The same answer as Remove without changing anything.
  DWORD Lookup(const ResourceId& type, const ResourceId& name, std::uint16_t language) const;
  void Clear() { types_.clear(); }

  bool empty() const noexcept { return types_.empty(); }
  const Types& types() const noexcept { return types_; }
  ResourceDirectoryHeader& rootHeader() noexcept { return rootHeader_; }
  const ResourceDirectoryHeader& rootHeader() const noexcept { return rootHeader_; }

 private:
  Types types_;
  ResourceDirectoryHeader rootHeader_;
};

}  // namespace platform
