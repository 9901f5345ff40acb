// Placement of a rebuilt resource section in a PE file (see the header for
// the policy).
#include "platform/PeLayoutWriter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/ByteCursor.h"
#include "platform/LittleEndianWriter.h"
#include "platform/PeImage.h"

namespace platform {

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
// Offsets inside the optional header, the same for PE32 and PE32+.
constexpr std::uint64_t kSizeOfInitializedDataField = 8;
constexpr std::uint64_t kSizeOfHeadersField = 60;
// Offsets inside the COFF file header, which follows "PE\0\0".
constexpr std::uint64_t kNumberOfSectionsField = 4 + 2;
constexpr std::uint64_t kPointerToSymbolTableField = 4 + 8;
constexpr std::uint64_t kDebugEntrySize = 28;
constexpr std::uint64_t kDebugAddressOfRawData = 20;
constexpr std::uint64_t kDebugPointerToRawData = 24;
constexpr std::uint32_t kInitializedData = 0x00000040;
constexpr std::uint32_t kNewSectionCharacteristics = 0x40000040;  // initialised data, readable
constexpr std::uint32_t kMaxSectionBytes = 0x7FFFFFFF;            // directory offsets lose their top bit
constexpr char kNewSectionName[] = ".rsrc";

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool PowerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

std::uint64_t Extent(const PeSectionHeader& s) {
  return std::max(s.virtualSize, s.sizeOfRawData);
}

// A file range of the input and where it starts in the output.
struct MovedRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t target = 0;
};

std::uint64_t Follow(const std::vector<MovedRange>& moves, std::uint64_t at) {
  for (const auto& m : moves) {
    if (at >= m.start && at < m.end) {
      return m.target + (at - m.start);
    }
  }
  return at;
}

// The section's new place and size.
struct SectionChange {
  std::size_t index = 0;
  PeSectionHeader header;
};

class Assembler {
 public:
  Assembler(const PeImage& image, const ResourceTable& table, ResourceLayoutStyle style)
      : image_(image), h_(image.headers()), in_(image.bytes()), builder_(table, style), tableEmpty_(table.empty()) {}

  std::optional<std::vector<std::uint8_t>> Run(PeLayoutWriter::Placement& placement, PeLayoutWriter::Failure& failure);

 private:
  bool Fail(DWORD code, std::string text) {
    failure_->code = code;
    failure_->text = std::move(text);
    return false;
  }
  bool Check();
  std::optional<std::size_t> ResourceSection() const;
  bool IsRelocationSection(const PeSectionHeader& s) const;
  bool DirectoryInside(std::uint64_t start, std::uint64_t end, std::size_t except) const;
  bool PlanInPlace(std::size_t s);
  bool PlanGrowth(std::size_t s);
  bool PlanNewSection(std::optional<std::size_t> s);
  std::vector<std::uint8_t> Assemble();
  void Patch(std::span<std::uint8_t> out);

  const PeImage& image_;
  const PeHeaders& h_;
  std::span<const std::uint8_t> in_;
  ResourceSectionBuilder builder_;
  bool tableEmpty_ = true;
  PeLayoutWriter::Failure* failure_ = nullptr;

  std::uint64_t imageEnd_ = 0;  // end of the last section's raw data
  std::optional<PeDataDirectory> certificate_;
  bool cutCertificate_ = false;

  // The plan.
  std::uint64_t treeFileOffset_ = 0;  // where the new tree goes in the output
  std::uint32_t treeRva_ = 0;
  std::uint64_t keepPrefix_ = 0;  // input bytes [0, keepPrefix_) are copied first
  std::uint64_t regionEnd_ = 0;   // output end of the resource region (zero padded)
  std::vector<SectionChange> changes_;
  std::optional<PeSectionHeader> added_;
  std::vector<MovedRange> fileMoves_;  // moved sections, then the tail pieces
  std::vector<MovedRange> rvaMoves_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> movedRaw_;  // input ranges of moved sections
  std::uint64_t tailTarget_ = 0;
};

bool Assembler::Check() {
  if (!h_.directory(PeDirectory::Resource)) {
    return Fail(kErrorNotSupported, "data directory table at offset " + HexOffset(h_.dataDirectoryOffset) +
                                        ": no entry for the resource directory");
  }
  for (const auto& s : h_.sections) {
    if (s.sizeOfRawData != 0 && static_cast<std::uint64_t>(s.pointerToRawData) + s.sizeOfRawData > in_.size()) {
      return Fail(kErrorBadExeFormat, "section header at offset " + HexOffset(s.headerOffset) + " (" + s.name +
                                          "): raw data runs past the end of the file");
    }
    if (s.sizeOfRawData != 0) {
      imageEnd_ = std::max<std::uint64_t>(imageEnd_, s.pointerToRawData + s.sizeOfRawData);
    }
  }
  imageEnd_ = std::max<std::uint64_t>(imageEnd_, std::min<std::uint64_t>(h_.sizeOfHeaders, in_.size()));
  certificate_ = h_.directory(PeDirectory::Security);
  if (certificate_ && (certificate_->virtualAddress == 0 || certificate_->size == 0)) {
    certificate_.reset();
  }
  // The table is a file offset, normally at the very end; one that lies
  // among the sections is only unhooked.
  cutCertificate_ = certificate_ && certificate_->virtualAddress >= imageEnd_ &&
                    static_cast<std::uint64_t>(certificate_->virtualAddress) + certificate_->size <= in_.size();
  if (builder_.size() > kMaxSectionBytes) {
    return Fail(kErrorFileTooLarge, "the resources would take " + HexOffset(builder_.size()) + " bytes");
  }
  return true;
}

// Any data directory other than `except` (and the certificate table, a file
// offset) that touches [start, end).
bool Assembler::DirectoryInside(std::uint64_t start, std::uint64_t end, std::size_t except) const {
  for (std::size_t i = 0; i < h_.dataDirectories.size(); ++i) {
    const auto& d = h_.dataDirectories[i];
    if (i == except || i == static_cast<std::size_t>(PeDirectory::Security) || d.virtualAddress == 0) {
      continue;
    }
    const std::uint64_t dEnd = static_cast<std::uint64_t>(d.virtualAddress) + std::max<std::uint32_t>(d.size, 1);
    if (d.virtualAddress < end && dEnd > start) {
      return true;
    }
  }
  return false;
}

// The section that holds the resource directory, when its part from the
// directory on holds nothing else that a data directory names.
std::optional<std::size_t> Assembler::ResourceSection() const {
  const auto dir = h_.directory(PeDirectory::Resource);
  if (!dir || dir->virtualAddress == 0) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < h_.sections.size(); ++i) {
    const auto& s = h_.sections[i];
    if (dir->virtualAddress < s.virtualAddress || dir->virtualAddress >= s.virtualAddress + Extent(s)) {
      continue;
    }
    if (dir->virtualAddress - s.virtualAddress >= s.sizeOfRawData ||
        DirectoryInside(dir->virtualAddress, s.virtualAddress + Extent(s),
                        static_cast<std::size_t>(PeDirectory::Resource))) {
      return std::nullopt;
    }
    return i;
  }
  return std::nullopt;
}

// Base relocations are position-independent data that the loader reaches
// through data directory 5 alone, so their section may move; a section that
// holds anything else may be addressed by code and may not.
bool Assembler::IsRelocationSection(const PeSectionHeader& s) const {
  const auto relocations = h_.directory(PeDirectory::BaseRelocation);
  return relocations && relocations->size != 0 && relocations->virtualAddress == s.virtualAddress &&
         relocations->size <= Extent(s) &&
         !DirectoryInside(s.virtualAddress, s.virtualAddress + Extent(s),
                          static_cast<std::size_t>(PeDirectory::BaseRelocation));
}

bool Assembler::PlanInPlace(std::size_t s) {
  const auto& section = h_.sections[s];
  const std::uint64_t offset = h_.directory(PeDirectory::Resource)->virtualAddress - section.virtualAddress;
  const std::uint64_t needed = offset + builder_.size();
  std::uint64_t nextAddress = kNoLimit;
  for (const auto& other : h_.sections) {
    if (other.virtualAddress > section.virtualAddress) {
      nextAddress = std::min<std::uint64_t>(nextAddress, other.virtualAddress);
    }
  }
  if (needed > section.sizeOfRawData || section.virtualAddress + needed > nextAddress) {
    return false;
  }
  SectionChange change{s, section};
  change.header.virtualSize = static_cast<std::uint32_t>(std::max<std::uint64_t>(section.virtualSize, needed));
  changes_.push_back(change);
  treeRva_ = static_cast<std::uint32_t>(section.virtualAddress + offset);
  treeFileOffset_ = section.pointerToRawData + offset;
  keepPrefix_ = imageEnd_;
  regionEnd_ = section.pointerToRawData + section.sizeOfRawData;
  tailTarget_ = imageEnd_;
  return true;
}

bool Assembler::PlanGrowth(std::size_t s) {
  const auto& section = h_.sections[s];
  if (!PowerOfTwo(h_.fileAlignment) || !PowerOfTwo(h_.sectionAlignment)) {
    return false;
  }
  std::vector<std::size_t> following;
  for (std::size_t i = 0; i < h_.sections.size(); ++i) {
    if (i == s) {
      continue;
    }
    const auto& other = h_.sections[i];
    const bool afterInMemory = other.virtualAddress > section.virtualAddress;
    const bool afterInFile = other.sizeOfRawData != 0 && other.pointerToRawData >= section.pointerToRawData;
    if (!afterInMemory && !afterInFile) {
      continue;
    }
    if (!afterInMemory || (other.sizeOfRawData != 0 && !afterInFile) || !IsRelocationSection(other)) {
      return false;
    }
    following.push_back(i);
  }
  std::sort(following.begin(), following.end(), [&](std::size_t a, std::size_t b) {
    return h_.sections[a].virtualAddress < h_.sections[b].virtualAddress;
  });

  const std::uint64_t offset = h_.directory(PeDirectory::Resource)->virtualAddress - section.virtualAddress;
  const std::uint64_t needed = offset + builder_.size();
  SectionChange grown{s, section};
  grown.header.sizeOfRawData = static_cast<std::uint32_t>(AlignUp(needed, h_.fileAlignment));
  grown.header.virtualSize = static_cast<std::uint32_t>(std::max<std::uint64_t>(section.virtualSize, needed));
  changes_.push_back(grown);
  std::uint64_t fileCursor = section.pointerToRawData + grown.header.sizeOfRawData;
  std::uint64_t addressCursor = section.virtualAddress + Extent(grown.header);
  for (std::size_t i : following) {
    const auto& old = h_.sections[i];
    SectionChange moved{i, old};
    moved.header.virtualAddress = static_cast<std::uint32_t>(AlignUp(addressCursor, h_.sectionAlignment));
    addressCursor = moved.header.virtualAddress + Extent(old);
    if (old.sizeOfRawData != 0) {
      moved.header.pointerToRawData = static_cast<std::uint32_t>(AlignUp(fileCursor, h_.fileAlignment));
      fileCursor = moved.header.pointerToRawData + old.sizeOfRawData;
      fileMoves_.push_back(
          {old.pointerToRawData, old.pointerToRawData + old.sizeOfRawData, moved.header.pointerToRawData});
      movedRaw_.push_back({old.pointerToRawData, old.sizeOfRawData});
    }
    rvaMoves_.push_back({old.virtualAddress, old.virtualAddress + Extent(old), moved.header.virtualAddress});
    changes_.push_back(moved);
  }
  if (fileCursor > 0xFFFFFFFFull || addressCursor > 0xFFFFFFFFull) {
    return false;
  }
  treeRva_ = static_cast<std::uint32_t>(section.virtualAddress + offset);
  treeFileOffset_ = section.pointerToRawData + offset;
  keepPrefix_ = treeFileOffset_;
  regionEnd_ = section.pointerToRawData + grown.header.sizeOfRawData;
  tailTarget_ = fileCursor;
  return true;
}

bool Assembler::PlanNewSection(std::optional<std::size_t> s) {
  if (!PowerOfTwo(h_.fileAlignment) || !PowerOfTwo(h_.sectionAlignment)) {
    return Fail(kErrorBadExeFormat, "optional header at offset " + HexOffset(h_.optionalHeaderOffset) +
                                        ": the file or section alignment is not a power of two");
  }
  const std::uint64_t tableEnd = h_.sectionTableOffset + PeHeaders::kSectionHeaderSize * h_.sections.size();
  const std::uint64_t headerEnd = tableEnd + PeHeaders::kSectionHeaderSize;
  std::uint64_t firstRaw = in_.size();
  std::uint64_t addressEnd = AlignUp(std::max<std::uint64_t>(h_.sizeOfHeaders, 1), h_.sectionAlignment);
  for (const auto& section : h_.sections) {
    if (section.sizeOfRawData != 0) {
      firstRaw = std::min<std::uint64_t>(firstRaw, section.pointerToRawData);
    }
    addressEnd = std::max<std::uint64_t>(addressEnd, section.virtualAddress + Extent(section));
  }
  const std::uint64_t sizeOfHeaders = std::max<std::uint64_t>(h_.sizeOfHeaders, AlignUp(headerEnd, h_.fileAlignment));
  bool room = h_.sections.size() == h_.numberOfSections && headerEnd <= firstRaw && sizeOfHeaders <= firstRaw &&
              !DirectoryInside(tableEnd, headerEnd, kNoLimit);
  for (std::uint64_t i = tableEnd; room && i < headerEnd; ++i) {
    room = in_[i] == 0;  // anything there (bound imports, a stub) is in use
  }
  if (!room) {
    return Fail(kErrorNotSupported, "section table at offset " + HexOffset(h_.sectionTableOffset) +
                                        ": the resources need a new section, and there is no room for its "
                                        "header before the first section's data at offset " +
                                        HexOffset(firstRaw));
  }
  PeSectionHeader added;
  std::copy(std::begin(kNewSectionName), std::end(kNewSectionName) - 1, added.rawName.begin());
  added.name = kNewSectionName;
  added.virtualAddress = static_cast<std::uint32_t>(AlignUp(addressEnd, h_.sectionAlignment));
  added.virtualSize = static_cast<std::uint32_t>(builder_.size());
  added.sizeOfRawData = static_cast<std::uint32_t>(AlignUp(builder_.size(), h_.fileAlignment));
  added.pointerToRawData = static_cast<std::uint32_t>(AlignUp(imageEnd_, h_.fileAlignment));
  added.characteristics = s ? h_.sections[*s].characteristics : kNewSectionCharacteristics;
  added.headerOffset = tableEnd;
  if (static_cast<std::uint64_t>(added.virtualAddress) + added.virtualSize > 0xFFFFFFFFull ||
      static_cast<std::uint64_t>(added.pointerToRawData) + added.sizeOfRawData > 0xFFFFFFFFull ||
      AlignUp(addressEnd, h_.sectionAlignment) > 0xFFFFFFFFull) {
    return Fail(kErrorFileTooLarge, "a new resource section would end beyond 4 GB");
  }
  added_ = added;
  treeRva_ = added.virtualAddress;
  treeFileOffset_ = added.pointerToRawData;
  keepPrefix_ = imageEnd_;
  regionEnd_ = added.pointerToRawData + added.sizeOfRawData;
  tailTarget_ = regionEnd_;
  return true;
}

std::vector<std::uint8_t> Assembler::Assemble() {
  // The tail: what follows the last section, less a certificate table.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> tail;
  if (cutCertificate_) {
    tail.push_back({imageEnd_, certificate_->virtualAddress});
    tail.push_back({certificate_->virtualAddress + static_cast<std::uint64_t>(certificate_->size), in_.size()});
  } else {
    tail.push_back({imageEnd_, in_.size()});
  }
  std::uint64_t tailSize = 0;
  for (const auto& [start, end] : tail) {
    tailSize += end - start;
  }
  const std::uint64_t bodyEnd = std::max(regionEnd_, tailTarget_);
  std::vector<std::uint8_t> file(bodyEnd + tailSize);
  const std::span<std::uint8_t> out(file);
  std::copy(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(keepPrefix_), out.begin());
  // The resource region starts cleared; only the part of it the kept prefix
  // wrote over (an update in place) needs clearing again.
  const std::uint64_t overwritten = std::min(regionEnd_, keepPrefix_);
  if (overwritten > treeFileOffset_)
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(treeFileOffset_),
              out.begin() + static_cast<std::ptrdiff_t>(overwritten), 0);
  for (std::size_t i = 0; i < movedRaw_.size(); ++i) {
    const auto [start, length] = movedRaw_[i];
    std::copy(in_.begin() + static_cast<std::ptrdiff_t>(start),
              in_.begin() + static_cast<std::ptrdiff_t>(start + length),
              out.begin() + static_cast<std::ptrdiff_t>(fileMoves_[i].target));
  }
  std::uint64_t at = bodyEnd;
  for (const auto& [start, end] : tail) {
    std::copy(in_.begin() + static_cast<std::ptrdiff_t>(start), in_.begin() + static_cast<std::ptrdiff_t>(end),
              out.begin() + static_cast<std::ptrdiff_t>(at));
    if (end > start) {
      fileMoves_.push_back({start, end, at});
    }
    at += end - start;
  }
  builder_.Write(treeRva_, out.subspan(treeFileOffset_, builder_.size()));
  return file;
}

void Assembler::Patch(std::span<std::uint8_t> out) {
  LittleEndianWriter w(out);
  const auto writeSection = [&](const PeSectionHeader& s) {
    w.putBytes(s.headerOffset, s.rawName);
    w.put32(s.headerOffset + 8, s.virtualSize);
    w.put32(s.headerOffset + 12, s.virtualAddress);
    w.put32(s.headerOffset + 16, s.sizeOfRawData);
    w.put32(s.headerOffset + 20, s.pointerToRawData);
    w.put32(s.headerOffset + 24, s.pointerToRelocations);
    w.put32(s.headerOffset + 28, s.pointerToLinenumbers);
    w.put16(s.headerOffset + 32, s.numberOfRelocations);
    w.put16(s.headerOffset + 34, s.numberOfLinenumbers);
    w.put32(s.headerOffset + 36, s.characteristics);
  };
  const auto imageSize = [&](const std::vector<PeSectionHeader>& sections) {
    std::uint64_t end = 0;
    for (const auto& s : sections) {
      end = std::max<std::uint64_t>(end, s.virtualAddress + Extent(s));
    }
    return PowerOfTwo(h_.sectionAlignment) ? AlignUp(end, h_.sectionAlignment) : end;
  };

  std::vector<PeSectionHeader> sections = h_.sections;
  std::int64_t initializedDelta = 0;
  for (const auto& change : changes_) {
    const auto& old = h_.sections[change.index];
    if (old.characteristics & kInitializedData) {
      initializedDelta += static_cast<std::int64_t>(change.header.sizeOfRawData) - old.sizeOfRawData;
    }
    sections[change.index] = change.header;
  }
  if (added_) {
    sections.push_back(*added_);
    initializedDelta += added_->sizeOfRawData;
    w.put16(h_.peHeaderOffset + kNumberOfSectionsField, static_cast<std::uint16_t>(sections.size()));
    const std::uint64_t headerEnd = added_->headerOffset + PeHeaders::kSectionHeaderSize;
    if (headerEnd > h_.sizeOfHeaders) {
      w.put32(h_.optionalHeaderOffset + kSizeOfHeadersField,
              static_cast<std::uint32_t>(AlignUp(headerEnd, h_.fileAlignment)));
    }
  }
  for (auto& s : sections) {
    if (s.pointerToRelocations != 0) {
      s.pointerToRelocations = static_cast<std::uint32_t>(Follow(fileMoves_, s.pointerToRelocations));
    }
    if (s.pointerToLinenumbers != 0) {
      s.pointerToLinenumbers = static_cast<std::uint32_t>(Follow(fileMoves_, s.pointerToLinenumbers));
    }
    writeSection(s);
  }
  // SizeOfImage is recomputed only when the image's extent changed, so that
  // an in-place update leaves a linker's own value alone.
  const std::uint64_t before = imageSize(h_.sections);
  const std::uint64_t after = imageSize(sections);
  if (after != before) {
    w.put32(h_.sizeOfImageOffset, static_cast<std::uint32_t>(after));
  }
  if (initializedDelta != 0) {
    w.put32(h_.optionalHeaderOffset + kSizeOfInitializedDataField,
            static_cast<std::uint32_t>(static_cast<std::int64_t>(h_.sizeOfInitializedData) + initializedDelta));
  }

  const auto directoryField = [&](PeDirectory slot) {
    return h_.dataDirectoryOffset + PeHeaders::kDataDirectorySize * static_cast<std::size_t>(slot);
  };
  w.put32(directoryField(PeDirectory::Resource), treeRva_);
  w.put32(directoryField(PeDirectory::Resource) + 4, static_cast<std::uint32_t>(builder_.size()));
  if (const auto relocations = h_.directory(PeDirectory::BaseRelocation); relocations && relocations->virtualAddress) {
    w.put32(directoryField(PeDirectory::BaseRelocation),
            static_cast<std::uint32_t>(Follow(rvaMoves_, relocations->virtualAddress)));
  }
  if (certificate_) {
    w.put32(directoryField(PeDirectory::Security), 0);
    w.put32(directoryField(PeDirectory::Security) + 4, 0);
  }
  if (h_.pointerToSymbolTable != 0) {
    w.put32(h_.peHeaderOffset + kPointerToSymbolTableField,
            static_cast<std::uint32_t>(Follow(fileMoves_, h_.pointerToSymbolTable)));
  }
  // Debug directory entries locate their data by file offset as well as by
  // address; both follow what moved.
  if (const auto debug = h_.directory(PeDirectory::Debug); debug && debug->virtualAddress && debug->size) {
    if (const auto at = image_.rvaMap().mapRange(debug->virtualAddress, debug->size)) {
      ByteCursor entries(in_.subspan(*at, debug->size), *at);
      const std::uint64_t count = entries.fittingCount(debug->size / kDebugEntrySize, kDebugEntrySize);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = *at + i * kDebugEntrySize;
        entries.seek(i * kDebugEntrySize + kDebugAddressOfRawData);
        const std::uint32_t address = entries.read32("debug AddressOfRawData");
        const std::uint32_t pointer = entries.read32("debug PointerToRawData");
        const std::uint64_t target = Follow(fileMoves_, entry);
        if (address != 0) {
          w.put32(target + kDebugAddressOfRawData, static_cast<std::uint32_t>(Follow(rvaMoves_, address)));
        }
        if (pointer != 0) {
          w.put32(target + kDebugPointerToRawData, static_cast<std::uint32_t>(Follow(fileMoves_, pointer)));
        }
      }
    }
  }
  if (h_.checkSum != 0) {
    w.put32(h_.checkSumOffset, PeLayoutWriter::Checksum(out, h_.checkSumOffset));
  }
}

std::optional<std::vector<std::uint8_t>> Assembler::Run(PeLayoutWriter::Placement& placement,
                                                        PeLayoutWriter::Failure& failure) {
  failure_ = &failure;
  const std::optional<std::size_t> section = ResourceSection();
  const bool hadResources =
      h_.directory(PeDirectory::Resource) && h_.directory(PeDirectory::Resource)->virtualAddress != 0;
  if (!hadResources && tableEmpty_) {
    // Nothing to write into a file that had no resources.
    placement = PeLayoutWriter::Placement::Unchanged;
    return std::vector<std::uint8_t>(in_.begin(), in_.end());
  }
  if (!Check()) {
    return std::nullopt;
  }
  if (section && PlanInPlace(*section)) {
    placement = PeLayoutWriter::Placement::InPlace;
  } else if (section && (changes_.clear(), PlanGrowth(*section))) {
    placement = PeLayoutWriter::Placement::Grown;
  } else {
    changes_.clear();
    fileMoves_.clear();
    rvaMoves_.clear();
    movedRaw_.clear();
    if (!PlanNewSection(section)) {
      return std::nullopt;
    }
    placement = PeLayoutWriter::Placement::NewSection;
  }
  std::vector<std::uint8_t> out = Assemble();
  Patch(out);
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> PeLayoutWriter::Write(const ResourceTable& table, ResourceLayoutStyle style,
                                                               Failure& failure) {
  try {
    Assembler assembler(image_, table, style);
    return assembler.Run(placement_, failure);
  } catch (const std::bad_alloc&) {
    failure = {kErrorNotEnoughMemory, "not enough memory for the new file"};
  } catch (const std::length_error& e) {
    failure = {kErrorNotSupported, e.what()};
  } catch (const std::exception& e) {
    // A computed position outside its block: a defect of the file that the
    // checks above did not foresee, refused instead of written.
    failure = {kErrorBadExeFormat, e.what()};
  }
  return std::nullopt;
}

std::uint32_t PeLayoutWriter::Checksum(std::span<const std::uint8_t> file, std::uint64_t checkSumOffset) {
  // The sum of the file's little-endian 16-bit words with the carries
  // folded back in. Folding once at the end gives what folding after every
  // word gives: both are the sum modulo 0xFFFF, and neither is 0 unless
  // every word is. A 64-bit sum of 16-bit words cannot overflow for a file
  // below 4 GB.
  const auto wordAt = [&file](std::uint64_t at) -> std::uint64_t {
    return file[at] | (at + 1 < file.size() ? static_cast<std::uint64_t>(file[at + 1]) << 8 : 0);
  };
  std::uint64_t sum = 0;
  for (std::uint64_t at = 0; at < file.size(); at += 2) sum += wordAt(at);
  // The checksum field itself does not count (when it starts on a word).
  if (checkSumOffset % 2 == 0) {
    for (std::uint64_t at : {checkSumOffset, checkSumOffset + 2})
      if (at < file.size()) sum -= wordAt(at);
  }
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

}  // namespace platform
