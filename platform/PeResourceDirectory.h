// The resource tree of a PE image (type → name → language → data), read once
// from the resource data directory and kept in directory order. The image
// reader answers enumerations and lookups from it; damaged parts of the tree
// are left out and described, so that one bad entry costs only itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PeHeaders.h"
#include "platform/ResourceId.h"
#include "platform/RvaMap.h"

namespace platform {

/// One resource (a language entry of the tree) and where its data lies.
struct ResourceEntryInfo {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  std::uint32_t dataRva = 0;          ///< OffsetToData of the data entry
  std::uint32_t size = 0;             ///< Size of the data entry
  std::uint32_t codePage = 0;         ///< CodePage field of the data entry, as stored
  std::uint64_t fileOffset = 0;       ///< where the data starts in the file
  std::uint64_t dataEntryOffset = 0;  ///< file offset of the 16-byte data entry
};

/// A resource the tree names whose data lies outside the file or runs past
/// its end: it is left out of the tree, but its identity is kept, so that a
/// reader can say which resource cannot be loaded instead of not seeing it.
struct UnloadableResource {
  ResourceEntryInfo entry;  ///< fileOffset is 0: there is no data in the file
  std::string reason;       ///< the damage text that describes it
};

class PeResourceDirectory {
 public:
  /// Work bounds for damaged or hostile trees: beyond them the walk stops
  /// and says so in the damage list.
  static constexpr std::size_t kMaxResources = 1'000'000;
  static constexpr std::size_t kMaxDirectoryEntries = 4'000'000;
  /// Bounds the memory that names can take (64 MB of UTF-16).
  static constexpr std::uint64_t kMaxNameUnits = 32'000'000;

  /// One language entry, with indices of its type and name.
  struct Leaf {
    std::uint32_t typeIndex = 0;
    std::uint32_t nameIndex = 0;  ///< index into the type's names
    std::uint16_t language = 0;
    std::uint32_t dataRva = 0;
    std::uint32_t size = 0;
    std::uint32_t codePage = 0;
    std::uint64_t fileOffset = 0;
    std::uint64_t dataEntryOffset = 0;
  };
  struct Name {
    ResourceId id;
    std::uint32_t firstLeaf = 0;  ///< the name's languages are leaves [firstLeaf, firstLeaf + leafCount)
    std::uint32_t leafCount = 0;
  };
  struct Type {
    ResourceId id;
    std::vector<Name> names;
    /// The first name of each number, for lookups; built after the walk.
    std::unordered_map<std::uint16_t, std::uint32_t> numberIndex;
    /// The first name with `id`, or nullptr.
    const Name* FindName(const ResourceId& id) const;
  };

  /// An image without resources.
  PeResourceDirectory() = default;

  /// Reads the tree that data directory 2 points to. Defects are appended
  /// to `damage`; an unusable root gives a tree without root.
  static PeResourceDirectory Read(std::span<const std::uint8_t> file, const PeHeaders& headers, const RvaMap& map,
                                  std::vector<std::string>& damage);

  /// Whether the image has a readable resource root (possibly empty).
  bool hasRoot() const noexcept { return rootOffset_.has_value(); }
  /// File offset of the root directory.
  std::optional<std::uint64_t> rootOffset() const noexcept { return rootOffset_; }

  const std::vector<Type>& types() const noexcept { return types_; }
  const std::vector<Leaf>& leaves() const noexcept { return leaves_; }
  /// The resources left out because their data is not in the file, in
  /// directory order.
  const std::vector<UnloadableResource>& unloadable() const noexcept { return unloadable_; }

  /// The full description of leaf `index`.
  ResourceEntryInfo info(std::size_t index) const;

 private:
  class Walker;

  std::optional<std::uint64_t> rootOffset_;
  std::vector<Type> types_;
  std::vector<Leaf> leaves_;
  std::vector<UnloadableResource> unloadable_;
};

}  // namespace platform
