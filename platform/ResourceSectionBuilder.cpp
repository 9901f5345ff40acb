// Resource section layout and writing (see the header for the format).
#include "platform/ResourceSectionBuilder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/LittleEndianWriter.h"
#include "platform/PeImage.h"

namespace platform {

namespace {

// Lays out a resource table as a PE resource section and writes it. The ResourceSectionBuilder
// constructor walks the tree to add up directory tables, strings, data entries and blobs and fixes
// where each part begins. Write hands those offsets to TreeWriter, which walks the tree again in
// the same order and fills the parts through separate cursors. Both walks share StringBytes,
// AlignUp and the size constants, and must stay in step or parts would overlap. Detect reads the
// alignment and part order off an existing image, so that a rebuilt section can follow the same
// style.
constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kDirectoryEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;
constexpr std::uint64_t kEntryAlignment = 8;
constexpr std::uint64_t kSectionAlignment = 8;
// In an entry's first field this bit marks a string offset instead of a number; in the second it
// marks a subdirectory instead of a data entry.
constexpr std::uint32_t kHighBit = 0x80000000u;

// Divides rather than masks, so the alignment need not be a power of two, just nonzero: 13 to 8
// gives 20 / 8 * 8 = 16, and 16 stays 16.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// A 16-bit length and then the units, with no terminator: ABOUTBOX takes 2 + 16 = 18 bytes.
std::uint64_t StringBytes(const ResourceId& id) {
  return id.isName() ? 2 + 2 * id.name().size() : 0;
}

bool IsNamed(const ResourceId& id) {
  return id.isName();
}
bool IsNamed(std::uint16_t) {
  return false;
}

// The two 16-bit counts of a directory table. A level with more entries
// than they can say (65,536 numbers) cannot be written.
template <typename Map>
std::pair<std::uint16_t, std::uint16_t> EntryCounts(const Map& entries) {
  std::uint64_t named = 0;
  std::uint64_t numbered = 0;
  for (const auto& [id, node] : entries) {
    // Types and names are keyed by ResourceId, languages by plain numbers; the IsNamed overloads
    // let one template count both.
    ++(IsNamed(id) ? named : numbered);
  }
  if (named > 0xFFFF || numbered > 0xFFFF) {
    throw std::length_error("a resource directory level with " + std::to_string(entries.size()) + " entries");
  }
  return {static_cast<std::uint16_t>(named), static_cast<std::uint16_t>(numbered)};
}

// Sequential positions of the three variable parts while the tree is walked.
struct Cursors {
  std::uint64_t directory = 0;
  std::uint64_t string = 0;
  std::uint64_t entry = 0;
  std::uint64_t data = 0;
};

class TreeWriter {
 public:
  TreeWriter(LittleEndianWriter& out, std::uint32_t baseRva, std::uint64_t alignment, Cursors cursors)
      : out_(out), baseRva_(baseRva), alignment_(alignment), at_(cursors) {}

  void Root(const ResourceTable& table) {
    // The walk is depth first, and a slot's second field is filled once the child has a position.
    // With one type, name and language, all numbered, the tables land at 0, 24 and 48 and the data
    // entry at 72.
    const std::uint64_t root = Table(table.rootHeader(), table.types());
    std::uint64_t slot = root + kDirectoryHeaderSize;
    for (const auto& [id, type] : table.types()) {
      EntryName(slot, type.id);
      // The root alone keeps the header held in the table; the levels below get a default one.
      const std::uint64_t typeTable = Table({}, type.names);
      out_.put32(slot + 4, kHighBit | static_cast<std::uint32_t>(typeTable));
      slot += kDirectoryEntrySize;
      std::uint64_t nameSlot = typeTable + kDirectoryHeaderSize;
      for (const auto& [nameId, name] : type.names) {
        EntryName(nameSlot, name.id);
        const std::uint64_t languageTable = Table({}, name.languages);
        out_.put32(nameSlot + 4, kHighBit | static_cast<std::uint32_t>(languageTable));
        nameSlot += kDirectoryEntrySize;
        std::uint64_t languageSlot = languageTable + kDirectoryHeaderSize;
        for (const auto& [language, blob] : name.languages) {
          out_.put32(languageSlot, language);
          out_.put32(languageSlot + 4, static_cast<std::uint32_t>(Data(blob)));
          languageSlot += kDirectoryEntrySize;
        }
      }
    }
  }

 private:
  template <typename Map>
  std::uint64_t Table(const ResourceDirectoryHeader& header, const Map& entries) {
    const std::uint64_t at = at_.directory;
    const auto [named, numbered] = EntryCounts(entries);
    out_.put32(at, header.characteristics);
    out_.put32(at + 4, header.timeDateStamp);
    out_.put16(at + 8, header.majorVersion);
    out_.put16(at + 10, header.minorVersion);
    out_.put16(at + 12, named);
    out_.put16(at + 14, numbered);
    // Claims the room for the entries as well, so the next table begins behind slots the caller
    // has yet to fill.
    at_.directory += kDirectoryHeaderSize + kDirectoryEntrySize * entries.size();
    return at;
  }

  void EntryName(std::uint64_t slot, const ResourceId& id) {
    if (id.isNumber()) {
      out_.put32(slot, id.number());
      return;
    }
    const std::u16string& name = id.name();
    out_.put32(slot, kHighBit | static_cast<std::uint32_t>(at_.string));
    out_.put16(at_.string, static_cast<std::uint16_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) {
      out_.put16(at_.string + 2 + 2 * i, name[i]);
    }
    at_.string += StringBytes(id);
  }

  // The data entry only: the data itself follows the tables, in this same
  // order, when the section is streamed out.
  std::uint64_t Data(const ResourceBlob& blob) {
    const std::uint64_t entry = at_.entry;
    at_.data = AlignUp(at_.data, alignment_);
    out_.put32(entry, static_cast<std::uint32_t>(baseRva_ + at_.data));
    out_.put32(entry + 4, static_cast<std::uint32_t>(blob.bytes.size()));
    out_.put32(entry + 8, blob.codePage);
    out_.put32(entry + 12, 0);
    at_.data += blob.bytes.size();
    at_.entry += kDataEntrySize;
    return entry;
  }

  LittleEndianWriter& out_;
  std::uint32_t baseRva_;
  std::uint64_t alignment_;
  Cursors at_;
};

}  // namespace

ResourceLayoutStyle ResourceLayoutStyle::Detect(const PeImage& image, const ResourceTable& table) {
  ResourceLayoutStyle style;
  const auto& tree = image.resources();
  const auto root = tree.rootOffset();
  const auto directory = image.headers().directory(PeDirectory::Resource);
  // Without a tree or leaves there is nothing to measure, so the default style stands.
  if (!root || !directory || tree.leaves().empty()) {
    return style;
  }
  bool dataAligned8 = true;
  std::uint64_t firstEntry = std::numeric_limits<std::uint64_t>::max();
  for (const auto& leaf : tree.leaves()) {
    // Measured from the directory's own address. With the directory at 0x5000, data at 0x5058
    // agrees with 8, while a single leaf at 0x5054 is enough to settle on 4.
    dataAligned8 = dataAligned8 && (static_cast<std::uint64_t>(leaf.dataRva) - directory->virtualAddress) % 8 == 0;
    firstEntry = std::min(firstEntry, leaf.dataEntryOffset);
  }
  style.dataAlignment = dataAligned8 ? 8 : 4;
  // With names in the tree, the two linkers differ in what follows the
  // directory tables: data entries come right after them only when the
  // strings were put behind the entries.
  const ResourceSectionBuilder measured(table, style);
  // The provisional order in style does not affect either byte count. With 72 bytes of tables and
  // 18 of strings, a first entry at 72 means entries first; strings first would push it to 96.
  // Without strings both orders give the same offset, so the default is kept.
  if (firstEntry == *root + measured.directoryBytes() && measured.stringBytes() != 0) {
    style.order = Order::EntriesThenStrings;
  }
  return style;
}

ResourceSectionBuilder::ResourceSectionBuilder(const ResourceTable& table, ResourceLayoutStyle style)
    : table_(table), style_(style) {
  std::uint64_t directories = kDirectoryHeaderSize + kDirectoryEntrySize * table.types().size();
  std::uint64_t strings = 0;
  std::uint64_t leaves = 0;
  for (const auto& [id, type] : table.types()) {
    directories += kDirectoryHeaderSize + kDirectoryEntrySize * type.names.size();
    strings += StringBytes(type.id);
    // Called for its exception alone: an oversized level is refused here, before Write touches a
    // buffer.
    EntryCounts(type.names);
    for (const auto& [nameId, name] : type.names) {
      directories += kDirectoryHeaderSize + kDirectoryEntrySize * name.languages.size();
      strings += StringBytes(name.id);
      leaves += name.languages.size();
      EntryCounts(name.languages);
    }
  }
  EntryCounts(table.types());
  directoryBytes_ = directories;
  stringBytes_ = strings;
  std::uint64_t afterTables = 0;
  if (style.order == ResourceLayoutStyle::Order::StringsThenEntries) {
    stringsOffset_ = directories;
    // Strings can end off an 8-byte boundary, so the entries behind them need rounding up; the
    // tables are a multiple of 8 already.
    entriesOffset_ = AlignUp(directories + strings, kEntryAlignment);
    afterTables = entriesOffset_ + kDataEntrySize * leaves;
  } else {
    entriesOffset_ = AlignUp(directories, kEntryAlignment);
    stringsOffset_ = entriesOffset_ + kDataEntrySize * leaves;
    afterTables = stringsOffset_ + strings;
  }
  dataOffset_ = AlignUp(afterTables, style.dataAlignment);
  std::uint64_t end = dataOffset_;
  for (const auto& [id, type] : table.types()) {
    for (const auto& [nameId, name] : type.names) {
      for (const auto& [language, blob] : name.languages) {
        end = AlignUp(end, style.dataAlignment) + blob.bytes.size();
      }
    }
  }
  // A single 5-byte blob at offset 88 ends at 93, which makes the section 96 bytes.
  size_ = AlignUp(end, kSectionAlignment);
}

bool ResourceSectionBuilder::Write(std::uint32_t baseRva, const Sink& append) const {
  // The tables, strings and data entries are small beside the data; they
  // are laid out in a buffer of their own (zero filled: padding is not
  // written) and sent first.
  std::vector<std::uint8_t> tables(dataOffset_);
  LittleEndianWriter writer(tables);
  TreeWriter tree(writer, baseRva, style_.dataAlignment, Cursors{0, stringsOffset_, entriesOffset_, dataOffset_});
  tree.Root(table_);
  if (!append(tables)) return false;
  static constexpr std::uint8_t kZeros[kSectionAlignment] = {};
  const auto pad = [&](std::uint64_t at, std::uint64_t alignment) {
    return append(std::span<const std::uint8_t>(kZeros, AlignUp(at, alignment) - at));
  };
  std::uint64_t at = dataOffset_;
  for (const auto& [id, type] : table_.types()) {
    for (const auto& [nameId, name] : type.names) {
      for (const auto& [language, blob] : name.languages) {
        if (!pad(at, style_.dataAlignment) || !append(blob.bytes)) return false;
        at = AlignUp(at, style_.dataAlignment) + blob.bytes.size();
      }
    }
  }
  return pad(at, kSectionAlignment);
}

}  // namespace platform
