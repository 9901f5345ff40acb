// The headers of a PE image as read from the file: DOS stub pointer, COFF file
// header, optional header (PE32 and PE32+), data directories and section
// table, each with the file offset it came from. The image reader walks the
// resources through them; the resource updater rewrites fields in place at
// the recorded offsets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// One entry of the section table.
struct PeSectionHeader {
  std::array<std::uint8_t, 8> rawName{};  ///< as stored, NUL padded
  std::string name;                       ///< rawName up to the first NUL
  std::uint32_t virtualSize = 0;
  std::uint32_t virtualAddress = 0;
  std::uint32_t sizeOfRawData = 0;
  std::uint32_t pointerToRawData = 0;
  std::uint32_t pointerToRelocations = 0;
  std::uint32_t pointerToLinenumbers = 0;
  std::uint16_t numberOfRelocations = 0;
  std::uint16_t numberOfLinenumbers = 0;
  std::uint32_t characteristics = 0;
  std::uint64_t headerOffset = 0;  ///< file offset of this 40-byte header
};

/// One entry of the optional header's data directory table.
struct PeDataDirectory {
  std::uint32_t virtualAddress = 0;
  std::uint32_t size = 0;
};

/// Well-known data directory slots.
enum class PeDirectory : std::size_t {
  Export = 0,
  Import = 1,
  Resource = 2,
  Exception = 3,
  Security = 4,
  BaseRelocation = 5,
  Debug = 6,
};

struct PeHeaders {
  static constexpr std::uint16_t kMagicPe32 = 0x10b;
  static constexpr std::uint16_t kMagicPe32Plus = 0x20b;
  static constexpr std::size_t kMaxDataDirectories = 16;
  static constexpr std::uint64_t kSectionHeaderSize = 40;
  static constexpr std::uint64_t kDataDirectorySize = 8;

  std::uint64_t fileSize = 0;

  // DOS header.
  std::uint32_t peHeaderOffset = 0;  ///< e_lfanew: file offset of "PE\0\0"

  // COFF file header (at peHeaderOffset + 4).
  std::uint16_t machine = 0;
  std::uint16_t numberOfSections = 0;  ///< as stored; sections.size() may be smaller
  std::uint32_t timeDateStamp = 0;
  std::uint32_t pointerToSymbolTable = 0;
  std::uint32_t numberOfSymbols = 0;
  std::uint16_t sizeOfOptionalHeader = 0;
  std::uint16_t characteristics = 0;

  // Optional header.
  std::uint64_t optionalHeaderOffset = 0;
  std::uint16_t magic = 0;
  bool is64 = false;  ///< PE32+
  std::uint32_t sizeOfCode = 0;
  std::uint32_t sizeOfInitializedData = 0;
  std::uint32_t sizeOfUninitializedData = 0;
  std::uint32_t addressOfEntryPoint = 0;
  std::uint64_t imageBase = 0;
  std::uint32_t sectionAlignment = 0;
  std::uint32_t fileAlignment = 0;
  std::uint32_t sizeOfImage = 0;
  std::uint64_t sizeOfImageOffset = 0;  ///< file offset of the SizeOfImage field
  std::uint32_t sizeOfHeaders = 0;
  std::uint32_t checkSum = 0;
  std::uint64_t checkSumOffset = 0;  ///< file offset of the CheckSum field
  std::uint16_t subsystem = 0;
  std::uint16_t dllCharacteristics = 0;
  std::uint32_t numberOfRvaAndSizes = 0;  ///< as stored; dataDirectories.size() is clamped
  std::uint64_t numberOfRvaAndSizesOffset = 0;

  /// At most 16 entries, and only those that lie inside the file.
  std::vector<PeDataDirectory> dataDirectories;
  std::uint64_t dataDirectoryOffset = 0;  ///< file offset of the table

  std::uint64_t sectionTableOffset = 0;
  /// The section headers that lie inside the file, in table order.
  std::vector<PeSectionHeader> sections;

  /// The data directory in `slot`, or nothing when the table is shorter.
  std::optional<PeDataDirectory> directory(PeDirectory slot) const;
};

/// Why a file is not a PE image, or what was tolerated while reading one.
struct PeHeaderReport {
  std::string error;                ///< empty on success
  std::vector<std::string> damage;  ///< tolerated defects, with offsets
};

/// Reads the headers from a whole file. Nothing (with report.error set) when
/// the file is not a PE image or its headers are truncated.
std::optional<PeHeaders> ReadPeHeaders(std::span<const std::uint8_t> file, PeHeaderReport& report);

}  // namespace platform
