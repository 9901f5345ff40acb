// RVA to file offset mapping for images read as data.
#include "platform/RvaMap.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// The loader ignores the low 9 bits of PointerToRawData when the file
// alignment is at least one sector; linkers rely on it rarely, packers and
// hand-made images often.
constexpr std::uint32_t kSectorSize = 0x200;

std::uint64_t RawStart(const PeSectionHeader& s, std::uint32_t fileAlignment) {
  if (fileAlignment >= kSectorSize) {
    return s.pointerToRawData & ~std::uint64_t{kSectorSize - 1};
  }
  return s.pointerToRawData;
}

}  // namespace

RvaMap::RvaMap(const PeHeaders& headers) : fileSize_(headers.fileSize) {
  std::uint64_t lowest = UINT64_MAX;
  spans_.reserve(headers.sections.size());
  for (const PeSectionHeader& s : headers.sections) {
    Span span;
    span.virtualStart = s.virtualAddress;
    span.virtualEnd = span.virtualStart + std::max(s.virtualSize, s.sizeOfRawData);
    span.fileStart = RawStart(s, headers.fileAlignment);
    if (span.fileStart < fileSize_) {
      span.fileLength = std::min<std::uint64_t>(s.sizeOfRawData, fileSize_ - span.fileStart);
    }
    lowest = std::min(lowest, span.virtualStart);
    if (!spans_.empty() && span.virtualStart < spans_.back().virtualEnd) {
      ordered_ = false;
    }
    spans_.push_back(span);
  }
  // Without sections the whole file is header; with sections the headers
  // reach up to the lowest section.
  headerEnd_ = std::min(lowest, fileSize_);
}

const RvaMap::Span* RvaMap::find(std::uint64_t rva) const {
  if (ordered_) {
    // Ascending and disjoint: the last span starting at or below rva is
    // the only candidate, since every earlier one ends before it starts.
    // Images with tens of thousands of sections exist, so no linear scan.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), rva,
                               [](std::uint64_t value, const Span& s) { return value < s.virtualStart; });
    if (it != spans_.begin() && rva < std::prev(it)->virtualEnd) {
      return &*std::prev(it);
    }
    return nullptr;
  }
  // Overlapping sections: the first one in table order wins, as in the
  // system's own lookup.
  for (const Span& s : spans_) {
    if (rva >= s.virtualStart && rva < s.virtualEnd) {
      return &s;
    }
  }
  return nullptr;
}

std::optional<FileRange> RvaMap::map(std::uint64_t rva) const {
  if (const Span* s = find(rva)) {
    const std::uint64_t delta = rva - s->virtualStart;
    if (delta < s->fileLength) {
      return FileRange{s->fileStart + delta, s->fileLength - delta};
    }
    return std::nullopt;
  }
  if (rva < headerEnd_) {
    return FileRange{rva, headerEnd_ - rva};
  }
  return std::nullopt;
}

std::optional<std::uint64_t> RvaMap::mapRange(std::uint64_t rva, std::uint64_t length) const {
  if (length == 0) {
    // An empty block may sit right at the end of its data.
    if (const auto r = map(rva)) {
      return r->offset;
    }
    if (rva != 0) {
      if (const auto r = map(rva - 1)) {
        return r->offset + 1;
      }
    }
    return std::nullopt;
  }
  const auto r = map(rva);
  if (!r || length > r->available) {
    return std::nullopt;
  }
  return r->offset;
}

std::optional<std::uint64_t> RvaMap::mapDataFileRange(std::uint64_t rva, std::uint64_t length) const {
  if (length == 0) {
    return mapRange(rva, 0);
  }
  const auto r = map(rva);
  if (!r || length > fileSize_ - r->offset) {
    return std::nullopt;
  }
  return r->offset;
}

}  // namespace platform
