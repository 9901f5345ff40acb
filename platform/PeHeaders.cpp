// Reads the PE headers that the resource reader and updater rely on. Only
// what a data-file load needs is checked: the DOS and PE signatures, a
// complete COFF header and a complete fixed part of the optional header.
// Everything after that (data directories, section table) is clamped to the
// file and the shortfall reported, because images that the system loads
// often carry such defects.
#include "platform/PeHeaders.h"

#include <algorithm>

#include "platform/ByteCursor.h"

namespace platform {

namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint64_t kDosHeaderSize = 0x40;
constexpr std::uint64_t kLfanewOffset = 0x3C;
constexpr std::uint64_t kCoffHeaderSize = 20;
// The optional header up to and including NumberOfRvaAndSizes.
constexpr std::uint64_t kFixedOptionalPe32 = 96;
constexpr std::uint64_t kFixedOptionalPe32Plus = 112;

void ReadOptionalHeader(ByteCursor& in, PeHeaders& h) {
  // Offsets below are those of the PE32 layout; PE32+ drops BaseOfData and
  // widens ImageBase and the four stack/heap sizes to 64 bits.
  h.magic = in.read16("optional header magic");
  in.skip(2, "linker version");
  h.sizeOfCode = in.read32("SizeOfCode");
  h.sizeOfInitializedData = in.read32("SizeOfInitializedData");
  h.sizeOfUninitializedData = in.read32("SizeOfUninitializedData");
  h.addressOfEntryPoint = in.read32("AddressOfEntryPoint");
  in.skip(4, "BaseOfCode");
  if (h.is64) {
    h.imageBase = in.read64("ImageBase");
  } else {
    in.skip(4, "BaseOfData");
    h.imageBase = in.read32("ImageBase");
  }
  h.sectionAlignment = in.read32("SectionAlignment");
  h.fileAlignment = in.read32("FileAlignment");
  in.skip(12, "version fields");
  in.skip(4, "Win32VersionValue");
  h.sizeOfImageOffset = in.absoluteOffset();
  h.sizeOfImage = in.read32("SizeOfImage");
  h.sizeOfHeaders = in.read32("SizeOfHeaders");
  h.checkSumOffset = in.absoluteOffset();
  h.checkSum = in.read32("CheckSum");
  h.subsystem = in.read16("Subsystem");
  h.dllCharacteristics = in.read16("DllCharacteristics");
  in.skip(h.is64 ? 32 : 16, "stack and heap sizes");
  in.skip(4, "LoaderFlags");
  h.numberOfRvaAndSizesOffset = in.absoluteOffset();
  h.numberOfRvaAndSizes = in.read32("NumberOfRvaAndSizes");
}

PeSectionHeader ReadSectionHeader(ByteCursor& in) {
  PeSectionHeader s;
  s.headerOffset = in.absoluteOffset();
  const auto name = in.readBytes(8, "section name");
  std::copy(name.begin(), name.end(), s.rawName.begin());
  for (const std::uint8_t c : s.rawName) {
    if (c == 0) {
      break;
    }
    s.name.push_back(static_cast<char>(c));
  }
  s.virtualSize = in.read32("VirtualSize");
  s.virtualAddress = in.read32("VirtualAddress");
  s.sizeOfRawData = in.read32("SizeOfRawData");
  s.pointerToRawData = in.read32("PointerToRawData");
  s.pointerToRelocations = in.read32("PointerToRelocations");
  s.pointerToLinenumbers = in.read32("PointerToLinenumbers");
  s.numberOfRelocations = in.read16("NumberOfRelocations");
  s.numberOfLinenumbers = in.read16("NumberOfLinenumbers");
  s.characteristics = in.read32("Characteristics");
  return s;
}

}  // namespace

std::optional<PeDataDirectory> PeHeaders::directory(PeDirectory slot) const {
  const auto index = static_cast<std::size_t>(slot);
  if (index >= dataDirectories.size()) {
    return std::nullopt;
  }
  return dataDirectories[index];
}

std::optional<PeHeaders> ReadPeHeaders(std::span<const std::uint8_t> file, PeHeaderReport& report) {
  PeHeaders h;
  h.fileSize = file.size();
  ByteCursor in(file);
  try {
    if (file.size() < kDosHeaderSize) {
      report.error = "file of " + std::to_string(file.size()) + " bytes is too small for a DOS header";
      return std::nullopt;
    }
    if (in.read16("DOS signature") != kDosMagic) {
      report.error = "offset 0x0: no DOS signature \"MZ\"";
      return std::nullopt;
    }
    in.seek(kLfanewOffset);
    h.peHeaderOffset = in.read32("e_lfanew");
    in.seek(h.peHeaderOffset, "e_lfanew");
    if (in.read32("PE signature") != kPeSignature) {
      report.error = "offset " + HexOffset(h.peHeaderOffset) + ": no PE signature";
      return std::nullopt;
    }
    in.requireArray(1, kCoffHeaderSize, "COFF file header");
    h.machine = in.read16("Machine");
    h.numberOfSections = in.read16("NumberOfSections");
    h.timeDateStamp = in.read32("TimeDateStamp");
    h.pointerToSymbolTable = in.read32("PointerToSymbolTable");
    h.numberOfSymbols = in.read32("NumberOfSymbols");
    h.sizeOfOptionalHeader = in.read16("SizeOfOptionalHeader");
    h.characteristics = in.read16("Characteristics");

    h.optionalHeaderOffset = in.offset();
    const std::uint16_t magic = in.read16("optional header magic");
    if (magic != PeHeaders::kMagicPe32 && magic != PeHeaders::kMagicPe32Plus) {
      report.error =
          "offset " + HexOffset(h.optionalHeaderOffset) + ": unknown optional header magic " + HexOffset(magic);
      return std::nullopt;
    }
    h.is64 = magic == PeHeaders::kMagicPe32Plus;
    in.seek(h.optionalHeaderOffset);
    // SizeOfOptionalHeader only places the section table; the fields
    // themselves are read at their fixed positions regardless, as the
    // loader does (small images fold the section table into them).
    in.requireArray(1, h.is64 ? kFixedOptionalPe32Plus : kFixedOptionalPe32, "optional header");
    ReadOptionalHeader(in, h);
  } catch (const CursorError& e) {
    report.error = std::string("truncated headers: ") + e.what();
    return std::nullopt;
  }

  // Data directories: at most 16 are meaningful; an absurd count is bounded
  // by what the file holds.
  h.dataDirectoryOffset = in.offset();
  const std::uint64_t wanted = std::min<std::uint64_t>(h.numberOfRvaAndSizes, PeHeaders::kMaxDataDirectories);
  const std::uint64_t fitting = in.fittingCount(wanted, PeHeaders::kDataDirectorySize);
  if (fitting < wanted) {
    report.damage.push_back("data directory table at offset " + HexOffset(h.dataDirectoryOffset) + ": " +
                            std::to_string(wanted - fitting) + " of " + std::to_string(wanted) +
                            " entries lie past the end of the file");
  }
  for (std::uint64_t i = 0; i < fitting; ++i) {
    PeDataDirectory d;
    d.virtualAddress = in.read32("data directory VirtualAddress");
    d.size = in.read32("data directory Size");
    h.dataDirectories.push_back(d);
  }

  h.sectionTableOffset = h.optionalHeaderOffset + h.sizeOfOptionalHeader;
  if (h.sectionTableOffset > file.size()) {
    if (h.numberOfSections != 0) {
      report.damage.push_back("section table at offset " + HexOffset(h.sectionTableOffset) +
                              " lies past the end of the file");
    }
    return h;
  }
  in.seek(h.sectionTableOffset);
  const std::uint64_t sectionsFitting = in.fittingCount(h.numberOfSections, PeHeaders::kSectionHeaderSize);
  if (sectionsFitting < h.numberOfSections) {
    report.damage.push_back("section table at offset " + HexOffset(h.sectionTableOffset) + ": " +
                            std::to_string(h.numberOfSections - sectionsFitting) + " of " +
                            std::to_string(h.numberOfSections) + " section headers lie past the end of the file");
  }
  h.sections.reserve(sectionsFitting);
  for (std::uint64_t i = 0; i < sectionsFitting; ++i) {
    h.sections.push_back(ReadSectionHeader(in));
  }
  return h;
}

}  // namespace platform
