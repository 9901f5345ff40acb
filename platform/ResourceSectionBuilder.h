// Writes a ResourceTable as the bytes of a resource section: the last step
// of a resource update before the PE layout writer places them in the file.
//
// Layout, in two passes (measure, then write with every offset known):
//   directory tables, depth first: root, then each type's table followed by
//     the tables of its names;  each table is
//     { u32 Characteristics, u32 TimeDateStamp, u16 Major, u16 Minor,
//       u16 NumberOfNamedEntries, u16 NumberOfIdEntries,
//       entries { u32 Name (0x80000000 | string offset, or the number),
//                 u32 Offset (0x80000000 | table offset, or data entry) } }
//     named entries first, in ResourceIdOrder;
//   name strings { u16 length, UTF-16 units }, depth first, unaligned, and
//   data entries { u32 DataRVA, u32 Size, u32 CodePage, u32 Reserved },
//     8-aligned, in one of the two orders of the common linkers;
//   resource data in tree order, each aligned to the data alignment;
//   the total padded to 8 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/ResourceTable.h"

namespace platform {

class PeImage;

/// How the linker of a file arranged its resource section. Rebuilding in
/// the same arrangement gives a file that was changed and changed back
/// the same bytes, and the same size, as before.
struct ResourceLayoutStyle {
  enum class Order {
    StringsThenEntries,  ///< GNU ld on MinGW objects
    EntriesThenStrings,  ///< the wine DLLs' linker
  };
  Order order = Order::StringsThenEntries;
  /// 8 by default; 4 where the file's linker packed data that tightly (the
  /// loader needs only 4), so that such sections keep their size.
  std::uint32_t dataAlignment = 8;

  /// The style of `image`'s resource section, whose tree `table` was loaded
  /// from; the default style for an image without resources.
  static ResourceLayoutStyle Detect(const PeImage& image, const ResourceTable& table);
};

class ResourceSectionBuilder {
 public:
  /// Measures the section. `table` must outlive the builder.
  ResourceSectionBuilder(const ResourceTable& table, ResourceLayoutStyle style);

  /// Bytes the section takes, a multiple of 8.
  std::uint64_t size() const noexcept { return size_; }
  /// Bytes of the directory tables alone.
  std::uint64_t directoryBytes() const noexcept { return directoryBytes_; }
  /// Bytes of the name strings alone.
  std::uint64_t stringBytes() const noexcept { return stringBytes_; }

  /// Receives the section front to back; returns false to stop the write.
  using Sink = std::function<bool(std::span<const std::uint8_t>)>;

  /// Writes the section for its place at `baseRva` to `append`, size()
  /// bytes in order: the tables, then each resource's data straight from
  /// the table, so that the section is never held whole. False when the
  /// sink refused a part.
  bool Write(std::uint32_t baseRva, const Sink& append) const;

 private:
  const ResourceTable& table_;
  ResourceLayoutStyle style_;
  std::uint64_t directoryBytes_ = 0;
  std::uint64_t stringBytes_ = 0;
  std::uint64_t stringsOffset_ = 0;
  std::uint64_t entriesOffset_ = 0;
  std::uint64_t dataOffset_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace platform
