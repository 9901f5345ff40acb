// Maps relative virtual addresses of a PE image to offsets in its file,
// through the section table, without loading the image. The resource reader
// follows data entries with it; the updater uses it to find what it rewrites.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/PeHeaders.h"

namespace platform {

/// Where an RVA lies in the file, and how many bytes of the same section (or
/// of the headers) follow it there, at least 1.
struct FileRange {
  std::uint64_t offset = 0;
  std::uint64_t available = 0;
};

class RvaMap {
 public:
  /// Takes what it needs from `headers`; keeps no reference to them.
  explicit RvaMap(const PeHeaders& headers);

  /// The file position of `rva`: inside a section's extent (the larger of
  /// VirtualSize and SizeOfRawData) and within its raw data, or below the
  /// first section, where the headers map one to one. Nothing when the RVA
  /// lies only in memory (zero fill) or past the end of the file.
  std::optional<FileRange> map(std::uint64_t rva) const;
  /// The file offset of [rva, rva + length) when all of it lies in the file
  /// data of one section or of the headers. An empty range needs only a
  /// valid start, which may be the end of the data.
  std::optional<std::uint64_t> mapRange(std::uint64_t rva, std::uint64_t length) const;
  /// The file offset of [rva, rva + length) read the way the system reads
  /// an image loaded as a data file: the start must map, and the block
  /// then continues in the file, past the end of its section's raw data if
  /// need be, up to the end of the file. Resources rely on this: version
  /// information that runs past SizeOfRawData is shown in full.
  std::optional<std::uint64_t> mapDataFileRange(std::uint64_t rva, std::uint64_t length) const;

 private:
  struct Span {
    std::uint64_t virtualStart = 0;
    std::uint64_t virtualEnd = 0;
    std::uint64_t fileStart = 0;
    std::uint64_t fileLength = 0;  // raw data clipped to the file
  };

  const Span* find(std::uint64_t rva) const;

  std::vector<Span> spans_;  // table order
  bool ordered_ = true;      // ascending and disjoint: binary search is exact
  std::uint64_t headerEnd_ = 0;
  std::uint64_t fileSize_ = 0;
};

}  // namespace platform
