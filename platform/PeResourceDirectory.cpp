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

#include <unordered_set>

#include "platform/ByteCursor.h"

namespace platform {

namespace {

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;

struct RawEntry {
    std::uint32_t name = 0;
    std::uint32_t offset = 0;
    bool isNamed() const { return (name & kHighBit) != 0; }
    bool isDirectory() const { return (offset & kHighBit) != 0; }
    std::uint32_t target() const { return offset & ~kHighBit; }
};

}  // namespace

// One walk over the tree; holds the bounds that stop damaged trees.
class PeResourceDirectory::Walker {
public:
    Walker(ByteCursor region, const RvaMap& map, std::vector<std::string>& damage, PeResourceDirectory& out)
        : region_(region), map_(map), damage_(damage), out_(out) {}

    void walkTypes() {
        visited_.insert(0);
        for (const RawEntry& e : readDirectory(0, "root")) {
            if (stopped_) return;
            const auto id = readId(e, 0, "type");
            if (!id) continue;
            const std::string context = "type " + Describe(*id);
            const auto sub = subdirectory(e, 0, context);
            if (!sub) continue;
            out_.types_.push_back(Type{*id, {}});
            walkNames(*sub, context);
        }
    }

private:
    static std::string Describe(const ResourceId& id) {
        return id.isName() ? "\"" + id.toString() + "\"" : id.toString();
    }

    std::string where(std::uint32_t directory) const {
        return "resource directory at offset " + HexOffset(region_.base() + directory) + ": ";
    }

    void note(std::string text) { damage_.push_back(std::move(text)); }

    // The entries of the directory at `rel`, bounded by what fits in the
    // region and by the overall entry budget.
    std::vector<RawEntry> readDirectory(std::uint32_t rel, const std::string& context) {
        std::vector<RawEntry> entries;
        try {
            ByteCursor in = region_.subToEnd(rel, "directory");
            in.requireArray(1, kDirectoryHeaderSize, "directory header");
            in.skip(12);
            const std::uint32_t named = in.read16("NumberOfNamedEntries");
            const std::uint32_t numbered = in.read16("NumberOfIdEntries");
            const std::uint64_t claimed = std::uint64_t{named} + numbered;
            std::uint64_t count = in.fittingCount(claimed, kEntrySize);
            if (count < claimed) {
                note(where(rel) + "claims " + std::to_string(claimed) + " entries, only " +
                     std::to_string(count) + " fit in the file");
            }
            if (count > kMaxDirectoryEntries - entryBudgetUsed_) {
                count = kMaxDirectoryEntries - entryBudgetUsed_;
                stop("more than " + std::to_string(kMaxDirectoryEntries) +
                     " directory entries; the rest of the tree is ignored");
            }
            entryBudgetUsed_ += count;
            entries.reserve(count);
            for (std::uint64_t i = 0; i < count; ++i) {
                RawEntry e;
                e.name = in.read32("entry name");
                e.offset = in.read32("entry offset");
                entries.push_back(e);
            }
        } catch (const CursorError& error) {
            note("resource directory of " + context + ": " + error.what());
        }
        return entries;
    }

    std::optional<ResourceId> readId(const RawEntry& e, std::uint32_t directory, const std::string& what) {
        if (!e.isNamed()) {
            return ResourceId(static_cast<std::uint16_t>(e.name & 0xFFFF));
        }
        try {
            ByteCursor in = region_.subToEnd(e.name & ~kHighBit, what + " name");
            const std::uint16_t length = in.read16("name length");
            return ResourceId(in.readString16(length, what + " name"));
        } catch (const CursorError& error) {
            note(where(directory) + what + " name is unreadable: " + error.what());
            return std::nullopt;
        }
    }

    // The rel offset of the subdirectory that `e` points to, once it is known
    // to be inside the region and not visited before.
    std::optional<std::uint32_t> subdirectory(const RawEntry& e, std::uint32_t directory,
                                              const std::string& context) {
        if (!e.isDirectory()) {
            note(where(directory) + context + " points to a data entry where a subdirectory belongs");
            return std::nullopt;
        }
        const std::uint32_t target = e.target();
        if (target >= region_.size()) {
            note(where(directory) + "subdirectory of " + context + " points outside the file");
            return std::nullopt;
        }
        // Every directory is read once: a directory reached again is either a
        // loop or a shared subtree, and neither is built by any resource
        // compiler; following them would only multiply the work.
        if (!visited_.insert(target).second) {
            note(where(directory) + "subdirectory of " + context + " at offset " +
                 HexOffset(region_.base() + target) + " was reached before (a loop or a shared subtree)");
            return std::nullopt;
        }
        return target;
    }

    void walkNames(std::uint32_t directory, const std::string& typeContext) {
        const auto typeIndex = static_cast<std::uint32_t>(out_.types_.size() - 1);
        for (const RawEntry& e : readDirectory(directory, typeContext)) {
            if (stopped_) return;
            const auto id = readId(e, directory, typeContext + ", name");
            if (!id) continue;
            const std::string context = typeContext + ", name " + Describe(*id);
            const auto sub = subdirectory(e, directory, context);
            if (!sub) continue;
            auto& names = out_.types_.back().names;
            names.push_back(Name{*id, static_cast<std::uint32_t>(out_.leaves_.size()), 0});
            walkLanguages(*sub, context, typeIndex, static_cast<std::uint32_t>(names.size() - 1));
        }
    }

    void walkLanguages(std::uint32_t directory, const std::string& nameContext, std::uint32_t typeIndex,
                       std::uint32_t nameIndex) {
        for (const RawEntry& e : readDirectory(directory, nameContext)) {
            if (stopped_) return;
            if (e.isNamed()) {
                note(where(directory) + "a language of " + nameContext + " has a name instead of a number");
                continue;
            }
            const auto language = static_cast<std::uint16_t>(e.name & 0xFFFF);
            const std::string context = nameContext + ", language " + std::to_string(language);
            if (e.isDirectory()) {
                note(where(directory) + context + " points to a subdirectory where a data entry belongs");
                continue;
            }
            addLeaf(e.target(), context, typeIndex, nameIndex, language);
        }
    }

    void addLeaf(std::uint32_t rel, const std::string& context, std::uint32_t typeIndex,
                 std::uint32_t nameIndex, std::uint16_t language) {
        if (out_.leaves_.size() >= kMaxResources) {
            stop("more than " + std::to_string(kMaxResources) + " resources; the rest is ignored");
            return;
        }
        Leaf leaf;
        leaf.typeIndex = typeIndex;
        leaf.nameIndex = nameIndex;
        leaf.language = language;
        try {
            ByteCursor in = region_.sub(rel, kDataEntrySize, "data entry of " + context);
            leaf.dataEntryOffset = in.absoluteOffset();
            leaf.dataRva = in.read32("OffsetToData");
            leaf.size = in.read32("Size");
            leaf.codePage = in.read32("CodePage");
        } catch (const CursorError& error) {
            note(std::string("resource data entry: ") + error.what());
            return;
        }
        const auto offset = map_.mapDataFileRange(leaf.dataRva, leaf.size);
        if (!offset) {
            note("resource data entry at offset " + HexOffset(leaf.dataEntryOffset) + " (" + context +
                 "): data at RVA " + HexOffset(leaf.dataRva) + ", size " + HexOffset(leaf.size) + " " +
                 dataProblem(leaf.dataRva));
            return;
        }
        leaf.fileOffset = *offset;
        out_.leaves_.push_back(leaf);
        out_.types_[typeIndex].names[nameIndex].leafCount++;
    }

    std::string dataProblem(std::uint32_t rva) const {
        return map_.map(rva) ? "runs past the end of the file" : "lies outside the file";
    }

    void stop(std::string reason) {
        if (!stopped_) {
            note(std::move(reason));
        }
        stopped_ = true;
    }

    ByteCursor region_;
    const RvaMap& map_;
    std::vector<std::string>& damage_;
    PeResourceDirectory& out_;
    std::unordered_set<std::uint32_t> visited_;
    std::uint64_t entryBudgetUsed_ = 0;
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
        damage.push_back("resource directory at RVA " + HexOffset(directory->virtualAddress) +
                         " lies outside the file");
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
    Walker(region, map, damage, out).walkTypes();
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

}  // namespace platform
