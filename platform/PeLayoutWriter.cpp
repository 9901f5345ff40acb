// Placement of a rebuilt resource section in a PE file (see the header for
// the policy).
#include "platform/PeLayoutWriter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/ByteCursor.h"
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

// The PE checksum's running sum: the file's little-endian 16-bit words,
// taken a range at a time in file order. Folding once at the end gives
// what folding after every word gives: both are the sum modulo 0xFFFF, and
// neither is 0 unless every word is. A 64-bit sum of 16-bit words cannot
// overflow for a file below 4 GB.
class ChecksumSum {
 public:
  explicit ChecksumSum(std::uint64_t checkSumOffset) : field_(checkSumOffset) {}

  void Add(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i, ++at) {
      // The checksum field itself does not count (when it starts on a word).
      if (field_ % 2 == 0 && at >= field_ && at < field_ + 4) continue;
      sum_ += static_cast<std::uint64_t>(bytes[i]) << (at % 2 == 0 ? 0 : 8);
    }
    size_ = std::max(size_, at);
  }

  std::uint32_t Value() const {
    std::uint64_t sum = sum_;
    while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + size_);
  }

 private:
  std::uint64_t field_;
  std::uint64_t sum_ = 0;
  std::uint64_t size_ = 0;
};

// The header fields and file pointers the new layout changes, as stores at
// offsets of the output, applied to the bytes as they stream past. A store
// outside the output ends in an exception instead of a stray write.
class PatchList {
 public:
  explicit PatchList(std::uint64_t outputSize) : size_(outputSize) {}

  void put16(std::uint64_t offset, std::uint16_t value) { store(offset, value, 2); }
  void put32(std::uint64_t offset, std::uint32_t value) { store(offset, value, 4); }
  void putBytes(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    require(offset, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) stores_.push_back({offset + i, bytes[i]});
  }

  /// Applies the stores that fall into `chunk`, which starts at output
  /// offset `at`, in the order they were made.
  void ApplyTo(std::uint64_t at, std::span<std::uint8_t> chunk) const {
    for (const Store& s : stores_)
      if (s.offset >= at && s.offset - at < chunk.size()) chunk[s.offset - at] = s.value;
  }

 private:
  struct Store {
    std::uint64_t offset;
    std::uint8_t value;
  };
  void require(std::uint64_t offset, std::uint64_t count) const {
    if (offset > size_ || count > size_ - offset) {
      throw std::out_of_range("offset " + HexOffset(offset) + ": store of " + std::to_string(count) +
                              " bytes runs past the end (size " + HexOffset(size_) + ")");
    }
  }
  void store(std::uint64_t offset, std::uint64_t value, unsigned count) {
    require(offset, count);
    for (unsigned i = 0; i < count; ++i) stores_.push_back({offset + i, static_cast<std::uint8_t>(value >> (8 * i))});
  }

  std::uint64_t size_;
  std::vector<Store> stores_;
};

// The new file on its way to disk: bytes are appended in file order into a
// buffer of bounded size, which gets the patches, counts towards the
// checksum and is written out whenever it fills.
class OutputStream {
 public:
  /// `checksum` is null when the header carries none to keep up to date.
  OutputStream(AtomicFile& file, const PatchList& patches, ChecksumSum* checksum)
      : file_(file), patches_(patches), checksum_(checksum) {
    buffer_.reserve(kBufferBytes);
  }

  bool Append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), kBufferBytes - buffer_.size());
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
      bytes = bytes.subspan(take);
      if (buffer_.size() == kBufferBytes && !Flush()) return false;
    }
    return true;
  }

  bool AppendZeros(std::uint64_t count) {
    while (count > 0) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferBytes - buffer_.size()));
      buffer_.resize(buffer_.size() + take, 0);
      count -= take;
      if (buffer_.size() == kBufferBytes && !Flush()) return false;
    }
    return true;
  }

  /// Output offset of the next byte appended.
  std::uint64_t Position() const noexcept { return written_ + buffer_.size(); }

  static constexpr std::size_t kBufferBytes = std::size_t{1} << 18;

  bool Flush() {
    patches_.ApplyTo(written_, buffer_);
    if (checksum_) checksum_->Add(written_, buffer_);
    if (!file_.Write(buffer_.data(), buffer_.size())) return false;
    written_ += buffer_.size();
    buffer_.clear();
    return true;
  }

 private:
  AtomicFile& file_;
  const PatchList& patches_;
  ChecksumSum* checksum_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t written_ = 0;
};

}  // namespace

class PeLayoutWriter::Assembler {
 public:
  Assembler(const PeImage& image, const ResourceTable& table, ResourceLayoutStyle style)
      : image_(image), h_(image.headers()), in_(image.bytes()), builder_(table, style), tableEmpty_(table.empty()) {}

  /// Plans the layout; false with `failure` set.
  bool Run(PeLayoutWriter::Placement& placement, PeLayoutWriter::Failure& failure);
  /// Writes the planned file; false with the last error set.
  bool Stream(AtomicFile& file) const;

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
  void PlanTail();
  void Patch(PatchList& w);

  const PeImage& image_;
  const PeHeaders& h_;
  std::span<const std::uint8_t> in_;
  ResourceSectionBuilder builder_;
  bool tableEmpty_ = true;
  PeLayoutWriter::Failure* failure_ = nullptr;
  bool unchanged_ = false;  // the file is written back as it is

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
  std::vector<std::pair<std::uint64_t, std::uint64_t>> tail_;  // input ranges after the last section
  std::uint64_t bodyEnd_ = 0;                                  // where the tail goes
  std::uint64_t outputSize_ = 0;
  std::optional<PatchList> patches_;
};

bool PeLayoutWriter::Assembler::Check() {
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
bool PeLayoutWriter::Assembler::DirectoryInside(std::uint64_t start, std::uint64_t end, std::size_t except) const {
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
std::optional<std::size_t> PeLayoutWriter::Assembler::ResourceSection() const {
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
bool PeLayoutWriter::Assembler::IsRelocationSection(const PeSectionHeader& s) const {
  const auto relocations = h_.directory(PeDirectory::BaseRelocation);
  return relocations && relocations->size != 0 && relocations->virtualAddress == s.virtualAddress &&
         relocations->size <= Extent(s) &&
         !DirectoryInside(s.virtualAddress, s.virtualAddress + Extent(s),
                          static_cast<std::size_t>(PeDirectory::BaseRelocation));
}

bool PeLayoutWriter::Assembler::PlanInPlace(std::size_t s) {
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

bool PeLayoutWriter::Assembler::PlanGrowth(std::size_t s) {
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

bool PeLayoutWriter::Assembler::PlanNewSection(std::optional<std::size_t> s) {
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

// The tail: what follows the last section, less a certificate table. It
// goes behind the resource region and the moved sections, and the file
// pointers into it follow.
void PeLayoutWriter::Assembler::PlanTail() {
  tail_.clear();
  if (cutCertificate_) {
    tail_.push_back({imageEnd_, certificate_->virtualAddress});
    tail_.push_back({certificate_->virtualAddress + static_cast<std::uint64_t>(certificate_->size), in_.size()});
  } else {
    tail_.push_back({imageEnd_, in_.size()});
  }
  bodyEnd_ = std::max(regionEnd_, tailTarget_);
  std::uint64_t at = bodyEnd_;
  for (const auto& [start, end] : tail_) {
    if (end > start) {
      fileMoves_.push_back({start, end, at});
    }
    at += end - start;
  }
  outputSize_ = at;
}

// The output in file order: the kept prefix up to the resource region, the
// region (the section builder's bytes, then zeros), the rest of the prefix
// when the region lies inside it (an update in place), the moved sections
// at their new places and the tail; every gap between them is zeros.
bool PeLayoutWriter::Assembler::Stream(AtomicFile& file) const {
  const PatchList none(0);
  ChecksumSum checksum(h_.checkSumOffset);
  // A file written back as it is keeps its checksum; a zero one means none.
  OutputStream out(file, patches_ ? *patches_ : none, h_.checkSum != 0 && !unchanged_ ? &checksum : nullptr);
  // The image is read front to back, a buffer's worth at a time, and what
  // has been copied is let go, so that the whole file is never resident
  // beside the rest of the run.
  const auto input = [this, &out](std::uint64_t start, std::uint64_t end) {
    while (start < end) {
      const std::uint64_t next = std::min<std::uint64_t>(end, start + OutputStream::kBufferBytes);
      if (!out.Append(in_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(next - start))))
        return false;
      image_.Forget(static_cast<std::size_t>(next));
      start = next;
    }
    return true;
  };
  const auto zerosTo = [&out](std::uint64_t at) { return out.AppendZeros(at - std::min(at, out.Position())); };
  if (unchanged_) return input(0, in_.size()) && out.Flush();

  if (!input(0, std::min(keepPrefix_, treeFileOffset_)) || !zerosTo(treeFileOffset_) ||
      !builder_.Write(treeRva_, [&out](std::span<const std::uint8_t> bytes) { return out.Append(bytes); }) ||
      !zerosTo(regionEnd_))
    return false;
  if (keepPrefix_ > regionEnd_ && !input(regionEnd_, keepPrefix_)) return false;
  for (std::size_t i = 0; i < movedRaw_.size(); ++i) {
    const auto [start, length] = movedRaw_[i];
    if (!zerosTo(fileMoves_[i].target) || !input(start, start + length)) return false;
  }
  if (!zerosTo(bodyEnd_)) return false;
  for (const auto& [start, end] : tail_)
    if (!input(start, end)) return false;
  if (!out.Flush()) return false;
  if (h_.checkSum == 0) return true;
  // The checksum covers the whole file, so it goes into the header last.
  std::uint8_t value[4];
  const std::uint32_t sum = checksum.Value();
  for (int i = 0; i < 4; ++i) value[i] = static_cast<std::uint8_t>(sum >> (8 * i));
  return file.WriteAt(h_.checkSumOffset, value, sizeof value);
}

void PeLayoutWriter::Assembler::Patch(PatchList& w) {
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
}

bool PeLayoutWriter::Assembler::Run(PeLayoutWriter::Placement& placement, PeLayoutWriter::Failure& failure) {
  failure_ = &failure;
  const std::optional<std::size_t> section = ResourceSection();
  const bool hadResources =
      h_.directory(PeDirectory::Resource) && h_.directory(PeDirectory::Resource)->virtualAddress != 0;
  if (!hadResources && tableEmpty_) {
    // Nothing to write into a file that had no resources.
    placement = PeLayoutWriter::Placement::Unchanged;
    unchanged_ = true;
    return true;
  }
  if (!Check()) {
    return false;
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
      return false;
    }
    placement = PeLayoutWriter::Placement::NewSection;
  }
  PlanTail();
  patches_.emplace(outputSize_);
  Patch(*patches_);
  return true;
}

PeLayoutWriter::PeLayoutWriter(const PeImage& image) : image_(image) {}

PeLayoutWriter::~PeLayoutWriter() = default;

bool PeLayoutWriter::Place(const ResourceTable& table, ResourceLayoutStyle style, Failure& failure) {
  plan_.reset();
  try {
    auto plan = std::make_unique<Assembler>(image_, table, style);
    if (!plan->Run(placement_, failure)) return false;
    plan_ = std::move(plan);
    return true;
  } catch (const std::bad_alloc&) {
    failure = {kErrorNotEnoughMemory, "not enough memory for the new file"};
  } catch (const std::length_error& e) {
    failure = {kErrorNotSupported, e.what()};
  } catch (const std::exception& e) {
    // A computed position outside its block: a defect of the file that the
    // checks above did not foresee, refused instead of written.
    failure = {kErrorBadExeFormat, e.what()};
  }
  return false;
}

bool PeLayoutWriter::WriteTo(AtomicFile& out) {
  if (!plan_) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  try {
    return plan_->Stream(out);
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
  }
  return false;
}

std::uint32_t PeLayoutWriter::Checksum(std::span<const std::uint8_t> file, std::uint64_t checkSumOffset) {
  ChecksumSum sum(checkSumOffset);
  sum.Add(0, file);
  return sum.Value();
}

}  // namespace platform
