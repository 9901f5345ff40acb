// Reads the resource tree of a PE image.
//
// Layout (all little-endian; offsets marked "rel" count from the start of the
// root directory, RVAs from the image base):
//
//   directory (16 bytes):
//     u32 Characteristics, u32 TimeDateStamp, u16 MajorVersion, u16 MinorVersion,
//     u16 NumberOfNamedEntries, u16 NumberOfIdEntries,
//     then NumberOfNamedEntries + NumberOfIdEntries entries, named ones first
//   entry (8 bytes):
//     u32 Name:   bit 31 set: rel offset of a name string in bits 0..30;
//                 clear: the number in bits 0..15
//     u32 Offset: bit 31 set: rel offset of a subdirectory in bits 0..30;
//                 clear: rel offset of a data entry
//   name string: u16 Length, then Length UTF-16 code units, no terminator
//   data entry (16 bytes):
//     u32 OffsetToData (an RVA, not rel), u32 Size, u32 CodePage, u32 Reserved
//
// Level 1 of the tree holds types, level 2 names, level 3 languages, whose
// entries point to data entries. Entries are kept in stored order: the system
// enumerates them that way, and sorting would hide how the file is built.
#include "platform/PeResourceDirectory.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "platform/ByteCursor.h"

namespace platform {

namespace {

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;
constexpr std::size_t kMaxDamageNotes = 100;

struct RawEntry {
  std::uint32_t name = 0;
  std::uint32_t offset = 0;
  bool isNamed() const { return (name & kHighBit) != 0; }
  bool isDirectory() const { return (offset & kHighBit) != 0; }
  std::uint32_t target() const { return offset & ~kHighBit; }
};

}  // namespace

// Where in the tree an entry sits, for messages. Texts are built only when a
// message is kept, so that sound entries cost no allocation.
struct TreePath {
  TreePath() = default;
  explicit TreePath(const ResourceId* typeId, const ResourceId* nameId = nullptr) : type(typeId), name(nameId) {}

  const ResourceId* type = nullptr;
  const ResourceId* name = nullptr;
  std::optional<std::uint16_t> language;

  std::string text() const {
    auto describe = [](const ResourceId& id) { return id.isName() ? "\"" + id.toString() + "\"" : id.toString(); };
    if (!type) {
      return "root";
    }
    std::string out = "type " + describe(*type);
    if (name) {
      out += ", name " + describe(*name);
    }
    if (language) {
      out += ", language " + std::to_string(*language);
    }
    return out;
  }
};

// One walk over the tree; holds the bounds that stop damaged trees. Damage
// found on the way is checked before reading, not caught as CursorError:
// hostile trees repeat the same defect millions of times, and exceptions
// would make them slow to refuse.
class PeResourceDirectory::Walker {
 public:
  Walker(ByteCursor region, const RvaMap& map, std::vector<std::string>& damage, PeResourceDirectory& out)
      : region_(region), map_(map), damage_(damage), out_(out) {}

  void walk() {
    try {
      walkTypes();
    } catch (const CursorError& error) {
      // Not expected after the checks; kept so that a missed one costs the
      // rest of the tree, not the image.
      damage_.push_back(std::string("resource directory: ") + error.what());
    }
    if (notes_ > kMaxDamageNotes) {
      damage_.push_back("resource directory: " + std::to_string(notes_ - kMaxDamageNotes) + " more defects not listed");
    }
  }

 private:
  void walkTypes() {
    visited_.insert(0);
    for (const RawEntry& e : readDirectory(0, TreePath{})) {
      if (stopped_) {
        return;
      }
      const auto id = readId(e, 0, TreePath{});
      if (!id) {
        continue;
      }
      const TreePath path{&*id};
      const auto sub = subdirectory(e, 0, path);
      if (!sub) {
        continue;
      }
      out_.types_.push_back(Type{*id, {}, {}});
      walkNames(*sub, out_.types_.back().id);
      Type& added = out_.types_.back();
      for (std::uint32_t i = 0; i < added.names.size(); ++i)
        if (added.names[i].id.isNumber()) added.numberIndex.try_emplace(added.names[i].id.number(), i);
    }
  }

  void walkNames(std::uint32_t directory, const ResourceId& type) {
    const auto typeIndex = static_cast<std::uint32_t>(out_.types_.size() - 1);
    for (const RawEntry& e : readDirectory(directory, TreePath{&type})) {
      if (stopped_) {
        return;
      }
      const auto id = readId(e, directory, TreePath{&type});
      if (!id) {
        continue;
      }
      const TreePath path{&type, &*id};
      const auto sub = subdirectory(e, directory, path);
      if (!sub) {
        continue;
      }
      auto& names = out_.types_[typeIndex].names;
      names.push_back(Name{*id, static_cast<std::uint32_t>(out_.leaves_.size()), 0});
      walkLanguages(*sub, typeIndex, static_cast<std::uint32_t>(names.size() - 1));
    }
  }

  void walkLanguages(std::uint32_t directory, std::uint32_t typeIndex, std::uint32_t nameIndex) {
    const Type& type = out_.types_[typeIndex];
    const TreePath namePath{&type.id, &type.names[nameIndex].id};
    for (const RawEntry& e : readDirectory(directory, namePath)) {
      if (stopped_) {
        return;
      }
      if (e.isNamed()) {
        note([&] { return where(directory) + "a language of " + namePath.text() + " has a name instead of a number"; });
        continue;
      }
      TreePath path = namePath;
      path.language = static_cast<std::uint16_t>(e.name & 0xFFFF);
      if (e.isDirectory()) {
        note([&] { return where(directory) + path.text() + " points to a subdirectory where a data entry belongs"; });
        continue;
      }
      addLeaf(directory, e.target(), path, typeIndex, nameIndex);
    }
  }

  std::string where(std::uint32_t directory) const {
    return "resource directory at offset " + HexOffset(region_.base() + directory) + ": ";
  }

  bool fits(std::uint64_t rel, std::uint64_t length) const {
    return rel <= region_.size() && length <= region_.size() - rel;
  }

  // Hostile trees can hold millions of bad entries; the list names the
  // first ones and counts the rest, and texts past the limit are not built.
  template <typename MakeText>
  void note(MakeText&& make) {
    if (notes_++ < kMaxDamageNotes) {
      damage_.push_back(make());
    }
  }

  void stop(std::string reason) {
    // Always listed, whatever the limit: it says the listing is incomplete.
    if (!stopped_) {
      damage_.push_back(std::move(reason));
    }
    stopped_ = true;
  }

  // The entries of the directory at `rel`, bounded by what fits in the file
  // and by the overall entry budget.
  std::vector<RawEntry> readDirectory(std::uint32_t rel, const TreePath& path) {
    std::vector<RawEntry> entries;
    if (!fits(rel, kDirectoryHeaderSize)) {
      note([&] {
        return "resource directory of " + path.text() + " at offset " + HexOffset(region_.base() + rel) +
               " runs past the end of the file";
      });
      return entries;
    }
    ByteCursor in = region_.subToEnd(rel);
    in.skip(12);
    const std::uint32_t named = in.read16("NumberOfNamedEntries");
    const std::uint32_t numbered = in.read16("NumberOfIdEntries");
    const std::uint64_t claimed = std::uint64_t{named} + numbered;
    std::uint64_t count = in.fittingCount(claimed, kEntrySize);
    if (count < claimed) {
      note([&] {
        return where(rel) + "claims " + std::to_string(claimed) + " entries, only " + std::to_string(count) +
               " fit in the file";
      });
    }
    if (count > kMaxDirectoryEntries - entryBudgetUsed_) {
      count = kMaxDirectoryEntries - entryBudgetUsed_;
      stop("more than " + std::to_string(kMaxDirectoryEntries) + " directory entries; the rest of the tree is ignored");
    }
    entryBudgetUsed_ += count;
    entries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      RawEntry e;
      e.name = in.read32("entry name");
      e.offset = in.read32("entry offset");
      entries.push_back(e);
    }
    return entries;
  }

  // The number or name of entry `e` of the directory at `directory`, which
  // lies at `parent` in the tree.
  std::optional<ResourceId> readId(const RawEntry& e, std::uint32_t directory, const TreePath& parent) {
    if (!e.isNamed()) {
      return ResourceId(static_cast<std::uint16_t>(e.name & 0xFFFF));
    }
    const char* level = parent.type ? "a name" : "a type name";
    const std::uint32_t at = e.name & ~kHighBit;
    std::uint16_t length = 0;
    if (fits(at, 2)) {
      ByteCursor in = region_.subToEnd(at);
      length = in.read16("name length");
    }
    if (!fits(at, 2 + 2 * std::uint64_t{length})) {
      note([&] {
        return where(directory) + level + (parent.type ? " in " + parent.text() : std::string()) + " at offset " +
               HexOffset(region_.base() + at) + " runs past the end of the file";
      });
      return std::nullopt;
    }
    if (length > kMaxNameUnits - nameUnitsUsed_) {
      stop("resource names longer than " + std::to_string(kMaxNameUnits) +
           " characters in total; the rest of the tree is ignored");
      return std::nullopt;
    }
    nameUnitsUsed_ += length;
    ByteCursor in = region_.sub(at + 2, 2 * std::uint64_t{length});
    return ResourceId(in.readString16(length, "name"));
  }

  // The rel offset of the subdirectory that `e` points to, once it is known
  // to be inside the file and not visited before.
  std::optional<std::uint32_t> subdirectory(const RawEntry& e, std::uint32_t directory, const TreePath& path) {
    if (!e.isDirectory()) {
      note([&] { return where(directory) + path.text() + " points to a data entry where a subdirectory belongs"; });
      return std::nullopt;
    }
    const std::uint32_t target = e.target();
    if (target >= region_.size()) {
      note([&] { return where(directory) + "subdirectory of " + path.text() + " points outside the file"; });
      return std::nullopt;
    }
    // Every directory is read once: a directory reached again is either a
    // loop or a shared subtree, and neither is built by any resource
    // compiler; following them would only multiply the work.
    if (!visited_.insert(target).second) {
      note([&] {
        return where(directory) + "subdirectory of " + path.text() + " at offset " +
               HexOffset(region_.base() + target) + " was reached before (a loop or a shared subtree)";
      });
      return std::nullopt;
    }
    return target;
  }

  void addLeaf(std::uint32_t directory, std::uint32_t rel, const TreePath& path, std::uint32_t typeIndex,
               std::uint32_t nameIndex) {
    if (out_.leaves_.size() >= kMaxResources) {
      stop("more than " + std::to_string(kMaxResources) + " resources; the rest is ignored");
      return;
    }
    if (!fits(rel, kDataEntrySize)) {
      note([&] {
        return where(directory) + "data entry of " + path.text() + " at offset " + HexOffset(region_.base() + rel) +
               " runs past the end of the file";
      });
      return;
    }
    Leaf leaf;
    leaf.typeIndex = typeIndex;
    leaf.nameIndex = nameIndex;
    leaf.language = *path.language;
    ByteCursor in = region_.sub(rel, kDataEntrySize);
    leaf.dataEntryOffset = in.absoluteOffset();
    leaf.dataRva = in.read32("OffsetToData");
    leaf.size = in.read32("Size");
    leaf.codePage = in.read32("CodePage");
    const auto offset = map_.mapDataFileRange(leaf.dataRva, leaf.size);
    if (!offset) {
      auto describe = [&] {
        return "resource data entry at offset " + HexOffset(leaf.dataEntryOffset) + " (" + path.text() +
               "): data at RVA " + HexOffset(leaf.dataRva) + ", size " + HexOffset(leaf.size) + " " +
               (map_.map(leaf.dataRva) ? "runs past the end of the file" : "lies outside the file");
      };
      note(describe);
      if (out_.unloadable_.size() < kMaxDamageNotes) {
        const Type& type = out_.types_[typeIndex];
        UnloadableResource lost;
        lost.entry.type = type.id;
        lost.entry.name = type.names[nameIndex].id;
        lost.entry.language = leaf.language;
        lost.entry.dataRva = leaf.dataRva;
        lost.entry.size = leaf.size;
        lost.entry.codePage = leaf.codePage;
        lost.entry.dataEntryOffset = leaf.dataEntryOffset;
        lost.reason = describe();
        out_.unloadable_.push_back(std::move(lost));
      }
      return;
    }
    leaf.fileOffset = *offset;
    out_.leaves_.push_back(leaf);
    out_.types_[typeIndex].names[nameIndex].leafCount++;
  }

  ByteCursor region_;
  const RvaMap& map_;
  std::vector<std::string>& damage_;
  PeResourceDirectory& out_;
  std::unordered_set<std::uint32_t> visited_;
  std::uint64_t entryBudgetUsed_ = 0;
  std::uint64_t nameUnitsUsed_ = 0;
  std::size_t notes_ = 0;
  bool stopped_ = false;
};

PeResourceDirectory PeResourceDirectory::Read(std::span<const std::uint8_t> file, const PeHeaders& headers,
                                              const RvaMap& map, std::vector<std::string>& damage) {
  PeResourceDirectory out;
  const auto directory = headers.directory(PeDirectory::Resource);
  // An RVA of 0 means "no resources" whatever the size says; a size of 0
  // with a real RVA is still followed, as the system does.
  if (!directory || directory->virtualAddress == 0) {
    return out;
  }
  const auto range = map.map(directory->virtualAddress);
  if (!range) {
    damage.push_back("resource directory at RVA " + HexOffset(directory->virtualAddress) + " lies outside the file");
    return out;
  }
  // Offsets inside the tree count from the root in the file, up to the end
  // of the file, as in the system's data-file loads: a tree that spills
  // past its section's raw data is still read. Data is found by RVA.
  const ByteCursor region(file.subspan(range->offset), range->offset);
  if (region.size() < kDirectoryHeaderSize) {
    damage.push_back("resource directory at offset " + HexOffset(range->offset) +
                     ": root directory runs past the end of the file");
    return out;
  }
  out.rootOffset_ = range->offset;
  Walker(region, map, damage, out).walk();
  return out;
}

ResourceEntryInfo PeResourceDirectory::info(std::size_t index) const {
  const Leaf& leaf = leaves_.at(index);
  ResourceEntryInfo info;
  info.type = types_[leaf.typeIndex].id;
  info.name = types_[leaf.typeIndex].names[leaf.nameIndex].id;
  info.language = leaf.language;
  info.dataRva = leaf.dataRva;
  info.size = leaf.size;
  info.codePage = leaf.codePage;
  info.fileOffset = leaf.fileOffset;
  info.dataEntryOffset = leaf.dataEntryOffset;
  return info;
}

const PeResourceDirectory::Name* PeResourceDirectory::Type::FindName(const ResourceId& id) const {
  if (id.isNumber()) {
    auto found = numberIndex.find(id.number());
    return found == numberIndex.end() ? nullptr : &names[found->second];
  }
  for (const Name& n : names)
    if (n.id == id) return &n;
  return nullptr;
}

}  // namespace platform
