// Tests of the PE image reader: the byte cursor, resource identifiers, RVA
// mapping, and resource enumeration and lookup on small images that a
// builder below makes in memory, sound and damaged.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteCursor.h"
#include "platform/LastError.h"
#include "platform/PeImage.h"
#include "platform/ResourceId.h"
#include "platform/RvaMap.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

// Makes PE files byte by byte and checks what the reader reports about them. SampleResources goes
// into BuildImage, which writes the headers and appends the tree from BuildResourceSection; the
// resulting TestImage keeps the bytes together with the offset of each structure. Tests pass the
// bytes to Read as they are, or first overwrite a field found through those offsets, then walk the
// PeImage and compare entries, damage texts and the last error. Expected counts and indices depend
// on the content and order of the sample list. ByteCursor, ResourceId and RvaMap are also tested
// directly, without an image.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Lowest byte first, so 0x00004550 is stored as 50 45 00 00. It writes in place and never grows
// the vector; the caller must have sized it to at least at + 4.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}
void Put64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  // The bytes are promoted to int; the top one is cast first because shifting a value of 0x80 or
  // more left by 24 doesn't fit a signed int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------------------
// Image builder: DOS header, PE32 or PE32+ headers and one .rsrc section
// holding a resource tree laid out the way resource compilers do (all
// directories, then name strings, then data entries, then data). The last
// resource's data ends exactly at the end of the file.

struct TestResource {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  Bytes data;
  std::uint32_t codePage = 0;
};

// Section-relative offsets of the structures of each resource, for patching.
struct ResourceOffsets {
  // Resources of one type share this entry, and languages of one name share nameEntry, so patching
  // either one affects all of them. languageEntry, dataEntry and data belong to a single resource.
  std::uint32_t typeEntry = 0;
  std::uint32_t nameEntry = 0;
  std::uint32_t languageEntry = 0;
  std::uint32_t dataEntry = 0;
  std::uint32_t data = 0;
};

// The section has different addresses in memory and in the file, so mixing them up shows: section
// offset 0x10 is RVA 0x1010 but file offset 0x210.
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kSectionFileOffset = 0x200;
constexpr std::uint32_t kPeOffset = 0x40;
// The optional header follows the 4-byte signature and the 20-byte COFF header, at 0x58.
constexpr std::uint32_t kOptionalOffset = kPeOffset + 4 + 20;

struct TestImage {
  // Tests patch these bytes directly; offsets and sectionSize keep describing the image as it was
  // built.
  Bytes bytes;
  bool is64 = false;
  std::vector<ResourceOffsets> offsets;  // in the order given to the builder
  std::uint32_t sectionSize = 0;

  std::size_t file(std::uint32_t sectionOffset) const { return kSectionFileOffset + sectionOffset; }
  // The fixed part of the optional header takes 96 bytes in PE32 and 112 in PE32+, which puts the
  // directories at 0xB8 or 0xC8.
  std::size_t dataDirectoryOffset() const { return kOptionalOffset + (is64 ? 112 : 96); }
  // The section table starts after the fixed part and 16 directories of 8 bytes: 96 + 128 = 0xE0,
  // or 112 + 128 = 0xF0. BuildImage must store the same size in the COFF header.
  std::size_t sectionHeaderOffset() const { return kOptionalOffset + (is64 ? 0xF0 : 0xE0); }
};

// Groups the flat list into types, names and languages, places every structure, then writes them.
// Placing comes first because entries hold the offsets of structures that lie further on. Both
// passes must visit the nodes in the same order, since directories and strings are matched by
// position.
Bytes BuildResourceSection(const std::vector<TestResource>& resources, std::vector<ResourceOffsets>& offsets) {
  struct NameNode {
    ResourceId id;
    // Indices into the caller's list, one for each language of this name.
    std::vector<std::size_t> resources;
  };
  struct TypeNode {
    ResourceId id;
    std::vector<NameNode> names;
  };
  std::vector<TypeNode> types;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // A linear search keeps types in order of first appearance, which the enumeration tests rely
    // on. ResourceId ignores case when comparing, so two spellings of a name share one node.
    auto t = std::find_if(types.begin(), types.end(), [&](const TypeNode& n) { return n.id == resources[i].type; });
    if (t == types.end()) {
      // insert may move the vector's storage, so the iterator is replaced by the one it returns.
      t = types.insert(types.end(), TypeNode{resources[i].type, {}});
    }
    auto n =
        std::find_if(t->names.begin(), t->names.end(), [&](const NameNode& m) { return m.id == resources[i].name; });
    if (n == t->names.end()) {
      n = t->names.insert(t->names.end(), NameNode{resources[i].name, {}});
    }
    n->resources.push_back(i);
  }
  offsets.assign(resources.size(), {});

  // Pass 1: measure and place.
  std::uint32_t pos = 16 + 8 * static_cast<std::uint32_t>(types.size());
  std::vector<std::uint32_t> nameDirs, languageDirs;
  // A directory is a 16-byte header plus 8 bytes per entry. The sample's four types make the root
  // 48 bytes long, so the first name directory starts at 48.
  for (const auto& t : types) {
    nameDirs.push_back(pos);
    pos += 16 + 8 * static_cast<std::uint32_t>(t.names.size());
  }
  // One flat list across all types; the second pass steps through it with a single running index.
  for (const auto& t : types) {
    for (const auto& n : t.names) {
      languageDirs.push_back(pos);
      pos += 16 + 8 * static_cast<std::uint32_t>(n.resources.size());
    }
  }
  std::vector<std::pair<std::u16string, std::uint32_t>> strings;
  auto placeString = [&](const ResourceId& id) {
    if (!id.isName()) {
      return;
    }
    strings.emplace_back(id.name(), pos);
    // A 2-byte length, then 2 bytes per UTF-16 unit, with no terminator. "MYTYPE" takes 14 bytes,
    // and the rounding below moves the next string to 16.
    pos += 2 + 2 * static_cast<std::uint32_t>(id.name().size());
    pos = (pos + 3) & ~3u;
  };
  // Each type's string comes before those of its names. idField takes the strings in this same
  // order.
  for (const auto& t : types) {
    placeString(t.id);
    for (const auto& n : t.names) {
      placeString(n.id);
    }
  }
  for (const auto& t : types) {
    for (const auto& n : t.names) {
      // Data entries follow the order of the tree, while the data further down follows the order
      // of the caller's list. The two differ when a type's resources aren't adjacent in the list.
      for (std::size_t r : n.resources) {
        offsets[r].dataEntry = pos;
        pos += 16;
      }
    }
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // Padding goes before each block and never after the last one, so the section ends with the
    // final data byte.
    pos = (pos + 3) & ~3u;
    offsets[i].data = pos;
    pos += static_cast<std::uint32_t>(resources[i].data.size());
  }

  // Pass 2: write.
  Bytes s(pos, 0);
  std::size_t stringIndex = 0;
  // The high bit marks the field as a string offset instead of a number. Each call for a named id
  // uses up the next placed string, so it must be called exactly once per id, types before their
  // names.
  auto idField = [&](const ResourceId& id) -> std::uint32_t {
    if (!id.isName()) {
      return id.number();
    }
    return 0x80000000u | strings[stringIndex++].second;
  };
  // Sets only the two entry counts; the rest of the 16-byte header stays zero.
  auto directory = [&](std::uint32_t at, std::size_t named, std::size_t numbered) {
    Put16(s, at + 12, static_cast<std::uint16_t>(named));
    Put16(s, at + 14, static_cast<std::uint16_t>(numbered));
  };
  // Counts named nodes without moving them. The caller's list must put names before numbers, or
  // the entries won't agree with the two counts.
  auto countNamed = [](const auto& nodes) {
    return static_cast<std::size_t>(
        std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.id.isName(); }));
  };
  directory(0, countNamed(types), types.size() - countNamed(types));
  std::size_t languageDir = 0;
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    const auto& t = types[ti];
    const std::uint32_t typeEntry = 16 + 8 * static_cast<std::uint32_t>(ti);
    Put32(s, typeEntry, idField(t.id));
    // The high bit says that the entry leads to a subdirectory. The language entry below leaves it
    // clear and so leads to a data entry.
    Put32(s, typeEntry + 4, 0x80000000u | nameDirs[ti]);
    directory(nameDirs[ti], countNamed(t.names), t.names.size() - countNamed(t.names));
    for (std::size_t ni = 0; ni < t.names.size(); ++ni, ++languageDir) {
      const auto& n = t.names[ni];
      const std::uint32_t nameEntry = nameDirs[ti] + 16 + 8 * static_cast<std::uint32_t>(ni);
      Put32(s, nameEntry, idField(n.id));
      Put32(s, nameEntry + 4, 0x80000000u | languageDirs[languageDir]);
      // Languages are plain numbers, so this level has no named entries.
      directory(languageDirs[languageDir], 0, n.resources.size());
      for (std::size_t li = 0; li < n.resources.size(); ++li) {
        const std::size_t r = n.resources[li];
        const std::uint32_t languageEntry = languageDirs[languageDir] + 16 + 8 * static_cast<std::uint32_t>(li);
        Put32(s, languageEntry, resources[r].language);
        Put32(s, languageEntry + 4, offsets[r].dataEntry);
        offsets[r].typeEntry = typeEntry;
        offsets[r].nameEntry = nameEntry;
        offsets[r].languageEntry = languageEntry;
      }
    }
  }
  for (const auto& [text, at] : strings) {
    Put16(s, at, static_cast<std::uint16_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
      Put16(s, at + 2 + 2 * i, text[i]);
    }
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // The links inside the tree count from the start of the section, but this field is an RVA. The
    // last sample's data at section offset 0x25C is stored as 0x125C.
    Put32(s, offsets[i].dataEntry, kSectionRva + offsets[i].data);
    Put32(s, offsets[i].dataEntry + 4, static_cast<std::uint32_t>(resources[i].data.size()));
    Put32(s, offsets[i].dataEntry + 8, resources[i].codePage);
    std::copy(resources[i].data.begin(), resources[i].data.end(), s.begin() + offsets[i].data);
  }
  return s;
}

// Fills in the header fields the tests depend on and leaves the rest zero. The section is built
// first because its size goes into several of those fields.
TestImage BuildImage(const std::vector<TestResource>& resources, bool is64) {
  TestImage image;
  image.is64 = is64;
  const Bytes section = BuildResourceSection(resources, image.offsets);
  image.sectionSize = static_cast<std::uint32_t>(section.size());
  Bytes& b = image.bytes;
  // Reserves the whole header area up front, since the Put functions need existing bytes. The
  // PE32+ section header ends at 0x170, well inside the 0x200 bytes.
  b.assign(kSectionFileOffset, 0);
  b[0] = 'M', b[1] = 'Z';
  // The DOS header's field at 0x3C tells the reader where the PE signature is.
  Put32(b, 0x3C, kPeOffset);
  Put32(b, kPeOffset, 0x00004550);
  const std::size_t coff = kPeOffset + 4;
  Put16(b, coff, is64 ? 0x8664 : 0x14C);
  Put16(b, coff + 2, 1);
  // The size of the optional header; the section table is found by adding it to the start of that
  // header.
  Put16(b, coff + 16, is64 ? 0xF0 : 0xE0);
  Put16(b, coff + 18, 0x2102);
  const std::size_t opt = kOptionalOffset;
  Put16(b, opt, is64 ? 0x20B : 0x10B);
  // The image base is 8 bytes at 24 in PE32+ and 4 bytes at 28 in PE32. The fields from 32 to 68
  // written below have the same place in both formats.
  if (is64) {
    Put64(b, opt + 24, 0x140000000ull);
  } else {
    Put32(b, opt + 28, 0x400000);
  }
  Put32(b, opt + 32, 0x1000);                                                 // SectionAlignment
  Put32(b, opt + 36, 0x200);                                                  // FileAlignment
  // The section's size is rounded up to whole 0x1000 pages: the sample's 0x268 bytes become
  // 0x1000, and the image 0x2000.
  Put32(b, opt + 56, kSectionRva + ((image.sectionSize + 0xFFF) & ~0xFFFu));  // SizeOfImage
  Put32(b, opt + 60, kSectionFileOffset);                                     // SizeOfHeaders
  Put32(b, opt + 64, 0x1234);                                                 // CheckSum
  Put16(b, opt + 68, 2);
  // The number of data directories that follow, the last field of the fixed part.
  Put32(b, opt + (is64 ? 108 : 92), 16);
  // The resource directory is entry 2 of the table, 8 bytes per entry: an RVA and a size.
  const std::size_t resourceDirectory = image.dataDirectoryOffset() + std::size_t{2} * 8;
  Put32(b, resourceDirectory, kSectionRva);
  Put32(b, resourceDirectory + 4, image.sectionSize);
  const std::size_t sh = image.sectionHeaderOffset();
  // Copies five characters without the terminator; the other three bytes of the 8-byte name field
  // are already zero.
  std::memcpy(&b[sh], ".rsrc", 5);
  Put32(b, sh + 8, image.sectionSize);
  Put32(b, sh + 12, kSectionRva);
  // The raw size is not rounded up to the file alignment, so the file ends with the last
  // resource's data. The tests of truncation and of the file's end need this.
  Put32(b, sh + 16, image.sectionSize);
  Put32(b, sh + 20, kSectionFileOffset);
  Put32(b, sh + 36, 0x40000040);
  b.insert(b.end(), section.begin(), section.end());
  return image;
}

// Named types and names come first, as stored; neither level is sorted (6
// before 5, ZETA before ALPHA, 101 before 7), so any re-sorting shows.
std::vector<TestResource> SampleResources() {
  // Tests refer to these entries by position (0, 1, 3 and 7) and expect eight in all, so a change
  // here must be carried over to them. The last data, "version info", is 12 bytes long, which the
  // damage cases count on.
  return {
      {ResourceId(u"MYTYPE"), ResourceId(u"ABOUT"), 1033, Text("named data")},
      {6, 2, 1033, Text("strings en")},
      {6, 2, 1031, Text("strings de")},
      {5, ResourceId(u"ZETA"), 1033, Text("dialog zeta")},
      {5, ResourceId(u"ALPHA"), 1033, Text("dialog alpha")},
      {5, 101, 1033, Text("dialog 101")},
      {5, 7, 1049, Text("dialog 7")},
      {16, 1, 0, Text("version info"), 1252},
  };
}

std::unique_ptr<PeImage> Read(const Bytes& bytes) {
  return PeImage::FromBytes(bytes);
}

std::vector<std::string> Types(const PeImage& image) {
  std::vector<std::string> out;
  // The result of the call is dropped, so a failed enumeration shows up as an empty or shortened
  // list. Returning true asks for the next entry.
  image.EnumTypes([&](const ResourceId& id) {
    out.push_back(id.toString());
    return true;
  });
  return out;
}
std::vector<std::string> Names(const PeImage& image, const ResourceId& type) {
  std::vector<std::string> out;
  image.EnumNames(type, [&](const ResourceId& id) {
    out.push_back(id.toString());
    return true;
  });
  return out;
}
std::vector<std::uint16_t> Languages(const PeImage& image, const ResourceId& type, const ResourceId& name) {
  std::vector<std::uint16_t> out;
  image.EnumLanguages(type, name, [&](std::uint16_t language) {
    out.push_back(language);
    return true;
  });
  return out;
}

volatile unsigned sink = 0;

// Walks everything the way the callers do and reads every byte of every
// resource, so that the sanitizers see any read out of bounds.
std::size_t ExerciseEverything(const PeImage& image) {
  std::size_t resources = 0;
  unsigned checksum = 0;
  image.EnumTypes([&](const ResourceId& type) {
    image.EnumNames(type, [&](const ResourceId& name) {
      image.EnumLanguages(type, name, [&](std::uint16_t language) {
        // Only resources that Find also returns are counted, so an entry that can be enumerated
        // but not looked up lowers the total.
        if (const auto handle = image.Find(type, name, language)) {
          const auto data = image.Data(*handle);
          EXPECT_EQ(data.size(), image.Size(*handle));
          // Data must be a view into the image's own bytes, not a copy; both ends are checked
          // against that buffer.
          EXPECT_GE(data.data(), image.bytes().data());
          EXPECT_LE(data.data() + data.size(), image.bytes().data() + image.bytes().size());
          for (const std::uint8_t byte : data) {
            checksum += byte;
          }
          ++resources;
        }
        return true;
      });
      return true;
    });
    return true;
  });
  // Reads the same data a second way, through the file offsets and sizes that AllResources
  // reports.
  for (const auto& info : image.AllResources()) {
    for (std::uint64_t i = 0; i < info.size; ++i) {
      checksum += image.bytes()[info.fileOffset + i];
    }
  }
  sink = checksum;  // keeps the reads from being optimised away
  return resources;
}

// ---------------------------------------------------------------------------

TEST(ByteCursor, ReadsLittleEndianValuesStringsAndAlignment) {
  // Laid out for the reads below: one byte at 0, two at 1, four at 3, and "Hi" with its terminator
  // from 7 to 12. The 8-byte value at 14 ends exactly at the size, 22.
  const Bytes bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 'H',  0,    'i',  0,
                       0,    0,    0xAA, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  ByteCursor in(bytes);
  EXPECT_EQ(in.read8(), 0x01);
  EXPECT_EQ(in.read16(), 0x1234);
  EXPECT_EQ(in.read32(), 0x12345678u);
  EXPECT_EQ(in.readSz16(), u"Hi");
  EXPECT_EQ(in.offset(), 13u);
  in.align4();
  EXPECT_EQ(in.offset(), 16u);
  in.seek(14);
  EXPECT_EQ(in.read64(), 0x0102030405060708ull);
  EXPECT_TRUE(in.atEnd());
  in.align4();  // at the end, padding may be missing
  // Rounding up would give 24; the cursor stops at 22 instead.
  EXPECT_EQ(in.offset(), bytes.size());

  // Alignment counts from the start of the sub-block, not of the file.
  ByteCursor sub = ByteCursor(bytes).sub(3, 10);
  // The cursor is now at 1 in the block, which is 4 in the file. Aligning by file offset would
  // leave it there; aligning by block moves it to 4, which is 7 in the file.
  sub.read8();
  sub.align4();
  EXPECT_EQ(sub.offset(), 4u);
  EXPECT_EQ(sub.absoluteOffset(), 7u);
}

TEST(ByteCursor, ErrorsNameTheOffsetAndTheField) {
  const Bytes bytes(6, 0);
  ByteCursor in(bytes);
  in.seek(4);
  try {
    // Two of the six bytes are left, too few for a 4-byte read.
    in.read32("Size");
    FAIL() << "no error";
  } catch (const CursorError& e) {
    EXPECT_STREQ(e.what(), "offset 0x4: Size: read of 4 bytes runs past the end (size 0x6)");
    EXPECT_EQ(e.offset(), 4u);
  }
  EXPECT_EQ(in.offset(), 4u) << "a failed read must not move the cursor";

  // In a sub-block the offset is that of the whole file.
  const Bytes file(0x200, 0);
  ByteCursor block = ByteCursor(file).sub(0x100, 0x10);
  // Only 2 bytes of the 0x10-byte block remain, though the file goes on. The limit is the block's
  // end, and the reported offset is 0x100 + 0x0E = 0x10E.
  block.skip(0x0E);
  try {
    block.read32("CodePage");
    FAIL() << "no error";
  } catch (const CursorError& e) {
    EXPECT_STREQ(e.what(), "offset 0x10e: CodePage: read of 4 bytes runs past the end (block of 0x10 bytes at 0x100)");
    EXPECT_EQ(e.offset(), 0x10Eu);
  }
}

TEST(ByteCursor, RefusesBlocksArraysAndStringsThatDoNotFit) {
  const Bytes bytes = {'A', 0, 'B', 0, 0, 0, 'C', 0};
  const ByteCursor in(bytes);
  // Edge pairs: ending exactly at the end is fine, one byte more is not.
  EXPECT_NO_THROW(in.sub(2, 6));
  EXPECT_THROW(in.sub(2, 7), CursorError);
  // A start past the end is refused even for an empty block.
  EXPECT_THROW(in.sub(9, 0), CursorError);
  EXPECT_NO_THROW(in.requireArray(4, 2, "units"));
  EXPECT_THROW(in.requireArray(5, 2, "units"), CursorError);
  // count × size wraps around 64 bits to a small number; it must not pass.
  EXPECT_THROW(in.requireArray(0x8000000000000001ull, 2, "units"), CursorError);
  // Twice this count is 2 modulo 2^64, which would seem to fit into the 8 bytes.
  EXPECT_THROW(ByteCursor(in).readString16(0x8000000000000001ull), CursorError);
  // Limits a claimed count to what the remaining bytes can hold: 8 bytes give 4 items of 2,
  // whatever the claim.
  EXPECT_EQ(in.fittingCount(65535, 2), 4u);

  // The block holds one character and no terminator, so the search for the end of the string must
  // fail instead of running on.
  ByteCursor unterminated = in.sub(6, 2);
  EXPECT_THROW(unterminated.readSz16(), CursorError);
  ByteCursor seeker(bytes);
  // The end itself is a valid position, with nothing left to read.
  EXPECT_NO_THROW(seeker.seek(8));
  EXPECT_THROW(seeker.seek(9), CursorError);
}

// Case folding must go beyond ASCII but follow real letter pairs. U+00D7 and U+00F7 differ by 0x20
// just as U+00C9 and U+00E9 do, yet only the latter two are equal. A name made of digits stays a
// name and never equals the number.
TEST(ResourceId, NamesCompareCaseInsensitivelyNumbersByValue) {
  const struct {
    ResourceId a, b;
    bool equal;
  } cases[] = {
      {ResourceId(u"ABOUTBOX"), ResourceId(u"aboutBox"), true},
      {ResourceId(u"\u00C9T\u00C9"), ResourceId(u"\u00E9t\u00E9"), true},              // Latin-1
      {ResourceId(u"\u0178"), ResourceId(u"\u00FF"), true},                            // Ÿ ÿ
      {ResourceId(u"\u0141\u00D3D\u0179"), ResourceId(u"\u0142\u00F3d\u017A"), true},  // Latin Extended-A
      {ResourceId(u"\u0414\u0418\u0410\u041B\u041E\u0413"), ResourceId(u"\u0434\u0438\u0430\u043B\u043E\u0433"), true},
      {ResourceId(u"\u03A3\u03A3"), ResourceId(u"\u03C3\u03C2"), true},  // Greek sigma, final sigma
      {ResourceId(u"ABOUT"), ResourceId(u"ABOUTBOX"), false},
      {ResourceId(u"\u00D7"), ResourceId(u"\u00F7"), false},  // × and ÷ are no letters
      {ResourceId(u"5"), ResourceId(5), false},
      {ResourceId(5), ResourceId(5), true},
      {ResourceId(5), ResourceId(6), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " vs " << c.b.toString();
  }
  EXPECT_EQ(ResourceId(101).toString(), "101");
  EXPECT_EQ(ResourceId(u"\u00C9T\u00C9").toString(), "\xC3\x89T\xC3\x89");
  // The character beyond the 16-bit range becomes a surrogate pair, so the name has four UTF-16
  // units.
  EXPECT_EQ(ResourceId::FromUtf8("\xC3\x89T\xF0\x9F\x98\x80").name(), u"\u00C9T\U0001F600");
}

// ---------------------------------------------------------------------------

TEST(RvaMap, MapsThroughSectionsAndHeaders) {
  PeHeaders h;
  // The third section claims 0x2E00 to 0x3200 in the file, but the file ends at 0x3000. Only its
  // first 0x200 bytes, RVAs 0x4000 to 0x41FF, have data.
  h.fileSize = 0x3000;
  h.fileAlignment = 0x200;
  auto section = [](std::uint32_t va, std::uint32_t vsize, std::uint32_t raw, std::uint32_t rawSize) {
    PeSectionHeader s;
    s.virtualAddress = va, s.virtualSize = vsize, s.pointerToRawData = raw, s.sizeOfRawData = rawSize;
    return s;
  };
  h.sections = {
      section(0x1000, 0x2000, 0x400, 0x800),   // virtual tail beyond the raw data
      section(0x3000, 0, 0x0C10, 0x400),       // VirtualSize 0: the raw size counts; pointer rounds down to 0xC00
      section(0x4000, 0x1000, 0x2E00, 0x400),  // raw data cut short by the end of the file
  };
  const RvaMap map(h);
  const struct {
    std::uint32_t rva;
    std::optional<std::uint64_t> offset;
  } cases[] = {
      {0x0000, 0x0000},       {0x0FFF, 0x0FFF},                          // headers map one to one
      {0x1000, 0x0400},       {0x17FF, 0x0BFF},                          // last raw byte of section 1
      {0x1800, std::nullopt},                                            // zero fill, not in the file
      {0x3000, 0x0C00},       {0x33FF, 0x0FFF},                          // rounded pointer
      {0x3400, std::nullopt}, {0x41FF, 0x2FFF}, {0x4200, std::nullopt},  // file end inside section 3
      {0x9000, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = map.map(c.rva);
    EXPECT_EQ(r ? std::optional<std::uint64_t>(r->offset) : std::nullopt, c.offset) << std::hex << c.rva;
  }
  // A range must stay within one section's file data...
  EXPECT_EQ(map.mapRange(0x1000, 0x800), 0x400u);
  // The first section has 0x800 raw bytes, so one more reaches into the zero-filled tail.
  EXPECT_EQ(map.mapRange(0x1000, 0x801), std::nullopt);
  // ...but data read as a data file runs on in the file.
  EXPECT_EQ(map.mapDataFileRange(0x1000, 0x2C00), 0x400u);
  // From file offset 0x400, 0x2C00 bytes end exactly at the file size of 0x3000; one more goes
  // past it.
  EXPECT_EQ(map.mapDataFileRange(0x1000, 0x2C01), std::nullopt);
  // An empty range still needs an address that maps: 0x17FF is the last raw byte of the first
  // section.
  EXPECT_EQ(map.mapDataFileRange(0x17FF, 0), 0xBFFu);

  // Below one sector of file alignment, pointers are taken as they are.
  h.fileAlignment = 0x20;
  EXPECT_EQ(RvaMap(h).map(0x3000)->offset, 0x0C10u);

  // Overlapping sections: the first in table order wins.
  h.sections.push_back(section(0x1000, 0x100, 0x2000, 0x100));
  // The first section gives 0x400 + 0x10; the one just added would have given 0x2010.
  EXPECT_EQ(RvaMap(h).map(0x1010)->offset, 0x0410u);
}

// ---------------------------------------------------------------------------

class PeImageFormats : public testing::TestWithParam<bool> {};

TEST_P(PeImageFormats, ExposesTheHeaders) {
  const bool is64 = GetParam();
  const TestImage built = BuildImage(SampleResources(), is64);
  const auto image = Read(built.bytes);
  ASSERT_TRUE(image);
  const PeHeaders& h = image->headers();
  EXPECT_EQ(h.is64, is64);
  EXPECT_EQ(h.machine, is64 ? 0x8664 : 0x14C);
  EXPECT_EQ(h.imageBase, is64 ? 0x140000000ull : 0x400000ull);
  EXPECT_EQ(h.sectionAlignment, 0x1000u);
  EXPECT_EQ(h.fileAlignment, 0x200u);
  EXPECT_EQ(h.checkSum, 0x1234u);
  // The offset is checked by reading the built bytes at that place, where the builder put the same
  // value.
  EXPECT_EQ(Get32(built.bytes, h.checkSumOffset), 0x1234u);
  EXPECT_EQ(h.dataDirectoryOffset, built.dataDirectoryOffset());
  ASSERT_EQ(h.dataDirectories.size(), 16u);
  EXPECT_EQ(h.directory(PeDirectory::Resource)->virtualAddress, kSectionRva);
  EXPECT_EQ(h.directory(PeDirectory::Resource)->size, built.sectionSize);
  ASSERT_EQ(h.sections.size(), 1u);
  EXPECT_EQ(h.sections[0].name, ".rsrc");
  EXPECT_EQ(h.sections[0].headerOffset, built.sectionHeaderOffset());
  EXPECT_EQ(h.sections[0].pointerToRawData, kSectionFileOffset);
  EXPECT_EQ(h.fileSize, built.bytes.size());
  EXPECT_EQ(image->resources().rootOffset(), kSectionFileOffset);
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(image->damage().empty()) << image->damage().front();
}

TEST_P(PeImageFormats, EnumeratesInDirectoryOrder) {
  const auto image = Read(BuildImage(SampleResources(), GetParam()).bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(Types(*image), (std::vector<std::string>{"MYTYPE", "6", "5", "16"}));
  EXPECT_EQ(Names(*image, 5), (std::vector<std::string>{"ZETA", "ALPHA", "101", "7"}));
  // The lookup ignores case, but the enumerated name keeps its stored spelling.
  EXPECT_EQ(Names(*image, ResourceId(u"mytype")), (std::vector<std::string>{"ABOUT"}));
  EXPECT_EQ(Languages(*image, 6, 2), (std::vector<std::uint16_t>{1033, 1031}));

  const auto all = image->AllResources();
  const auto expected = SampleResources();
  ASSERT_EQ(all.size(), expected.size());
  // Comparing by index works because the sample already groups its resources by type and name, so
  // list order and tree order are the same.
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].type, expected[i].type) << i;
    EXPECT_EQ(all[i].name, expected[i].name) << i;
    EXPECT_EQ(all[i].language, expected[i].language) << i;
    EXPECT_EQ(all[i].codePage, expected[i].codePage) << i;
    EXPECT_EQ(
        Bytes(image->bytes().begin() + all[i].fileOffset, image->bytes().begin() + all[i].fileOffset + all[i].size),
        expected[i].data)
        << i;
  }
}

TEST_P(PeImageFormats, FindsEveryResourceAndItsData) {
  const TestImage built = BuildImage(SampleResources(), GetParam());
  const auto image = Read(built.bytes);
  ASSERT_TRUE(image);
  const auto resources = SampleResources();
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const auto& r = resources[i];
    const auto handle = image->Find(r.type, r.name, r.language);
    ASSERT_TRUE(handle) << r.type.toString() << "/" << r.name.toString();
    EXPECT_EQ(image->Size(*handle), r.data.size());
    const auto data = image->Data(*handle);
    EXPECT_EQ(Bytes(data.begin(), data.end()), r.data);
    // Info reports a file offset, whereas the builder records section offsets; file() converts
    // between them.
    EXPECT_EQ(image->Info(*handle)->dataEntryOffset, built.file(built.offsets[i].dataEntry));
  }
  // Names match whatever their case; numbers never match names.
  EXPECT_TRUE(image->Find(ResourceId(u"MyType"), ResourceId(u"about"), 1033));
  EXPECT_TRUE(image->Find(5, ResourceId(u"alpha"), 1033));
  // The type has a dialog numbered 101, but "101" as a name must not find it.
  EXPECT_FALSE(image->Find(5, ResourceId(u"101"), 1033));
}

INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, PeImageFormats, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

// ---------------------------------------------------------------------------

TEST(PeImageLookup, FailuresSetTheSystemCodes) {
  // The lookup goes from type to name to language, and the code names the level at which it
  // failed. In the table, everything before the failing level exists.
  const auto image = Read(BuildImage(SampleResources(), false).bytes);
  ASSERT_TRUE(image);
  const struct {
    ResourceId type, name;
    std::uint16_t language;
    DWORD code;
  } cases[] = {
      {4, 1, 1033, kErrorResourceTypeNotFound},
      {ResourceId(u"OTHER"), ResourceId(u"ABOUT"), 1033, kErrorResourceTypeNotFound},
      {5, 102, 1033, kErrorResourceNameNotFound},
      {5, ResourceId(u"ZET"), 1033, kErrorResourceNameNotFound},
      {5, 7, 1033, kErrorResourceLangNotFound},  // only 1049 exists; no fallback
      {6, 2, 0, kErrorResourceLangNotFound},
  };
  for (const auto& c : cases) {
    // Clears the code of the previous row, which may be the same as the one expected here.
    SetLastError(0);
    EXPECT_FALSE(image->Find(c.type, c.name, c.language));
    EXPECT_EQ(GetLastError(), c.code) << c.type.toString() << "/" << c.name.toString() << "/" << c.language;
  }
  // A generic lambda, so it serves both for callbacks that take an id and for those that take a
  // language.
  const auto never = [](const auto&) {
    ADD_FAILURE() << "visited";
    return true;
  };
  SetLastError(0);
  EXPECT_FALSE(image->EnumNames(4, never));
  EXPECT_EQ(GetLastError(), kErrorResourceTypeNotFound);
  EXPECT_FALSE(image->EnumLanguages(5, 102, never));
  EXPECT_EQ(GetLastError(), kErrorResourceNameNotFound);

  // A handle belongs to the image that gave it.
  const auto other = Read(BuildImage(SampleResources(), false).bytes);
  // Both images have identical bytes, so only the handle's origin can tell them apart.
  const auto handle = other->Find(16, 1, 0);
  ASSERT_TRUE(handle);
  EXPECT_EQ(image->Size(*handle), 0u);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST(PeImageLookup, ImageWithoutResourcesReportsMissingData) {
  TestImage built = BuildImage(SampleResources(), true);
  // Entry 2 of the directory table starts at 16. A zero address there means no resources, even
  // though the size field still holds a value.
  Put32(built.bytes, built.dataDirectoryOffset() + 16, 0);
  const auto image = Read(built.bytes);
  ASSERT_TRUE(image);
  const auto never = [](const auto&) {
    ADD_FAILURE() << "visited";
    return true;
  };
  SetLastError(0);
  EXPECT_FALSE(image->EnumTypes(never));
  EXPECT_EQ(GetLastError(), kErrorResourceDataNotFound);
  SetLastError(0);
  // Type 16 is in the section's bytes, but without a tree the answer is missing data, not a
  // missing type.
  EXPECT_FALSE(image->EnumNames(16, never));
  EXPECT_EQ(GetLastError(), kErrorResourceDataNotFound);
  SetLastError(0);
  EXPECT_FALSE(image->Find(16, 1, 0));
  EXPECT_EQ(GetLastError(), kErrorResourceDataNotFound);
  EXPECT_TRUE(image->AllResources().empty());
}

TEST(PeImageLookup, CallbackStopsTheWalkAndTheCallFails) {
  const auto image = Read(BuildImage(SampleResources(), false).bytes);
  int visits = 0;
  SetLastError(0);
  // The callback returns false on its second visit. Type 5 has four names, so a walk that ignored
  // the result would count 4.
  EXPECT_FALSE(image->EnumNames(5, [&](const ResourceId&) { return ++visits < 2; }));
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(GetLastError(), kErrorResourceEnumUserStop);
  SetLastError(0);
  EXPECT_TRUE(image->EnumLanguages(6, 2, [](std::uint16_t) { return true; }));
  EXPECT_EQ(GetLastError(), 0u) << "success leaves the last error alone";
}

// ---------------------------------------------------------------------------
// Damaged trees: the damaged part is left out and described, the rest stays.

struct DamageCase {
  const char* name;
  // Patches the finished bytes before they are read.
  std::function<void(TestImage&)> damage;
  // Part of the first damage message; later messages aren't checked.
  const char* expectedText;
  // How many of the sample's eight resources must survive.
  std::size_t resourcesLeft;
};

// GoogleTest calls this to print a parameter; without it, it would print the raw bytes of the
// struct.
void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

class PeImageDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(PeImageDamage, SkipsTheDamagedPartAndSaysWhere) {
  TestImage built = BuildImage(SampleResources(), false);
  GetParam().damage(built);
  const auto image = Read(built.bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->AllResources().size(), GetParam().resourcesLeft);
  // AllResources and the nested enumeration must leave out the same entries, so both counts are
  // compared.
  EXPECT_EQ(ExerciseEverything(*image), GetParam().resourcesLeft);
  ASSERT_FALSE(image->damage().empty());
  EXPECT_NE(image->damage().front().find(GetParam().expectedText), std::string::npos) << image->damage().front();
}

constexpr std::size_t kVersion = 7;  // the last resource: its data ends at the end of the file
constexpr std::size_t kStringsEn = 1;

// Offset + 4 is the size in a data entry but the link in a directory entry. A fault in one data or
// language entry costs one resource and leaves 7; a fault in the type or name entry of type 6
// costs both of its languages and leaves 6. Size 13 is one more than the 12 bytes present, and the
// link 0x80000000 leads to section offset 0, the root.
const DamageCase kDamageCases[] = {
    {"DataOneBytePastTheFileEnd", [](TestImage& t) { Put32(t.bytes, t.file(t.offsets[kVersion].dataEntry) + 4, 13); },
     "(type 16, name 1, language 0): data at RVA 0x", 7},
    {"DataRvaInNoSection", [](TestImage& t) { Put32(t.bytes, t.file(t.offsets[kVersion].dataEntry), 0x50000); },
     "data at RVA 0x50000, size 0xc lies outside the file", 7},
    {"DirectoryLoopsBackToTheRoot",
     [](TestImage& t) { Put32(t.bytes, t.file(t.offsets[kStringsEn].nameEntry) + 4, 0x80000000u); },
     "subdirectory of type 6, name 2 at offset 0x200 was reached before", 6},
    {"SubdirectoryOutsideTheFile",
     [](TestImage& t) { Put32(t.bytes, t.file(t.offsets[kStringsEn].typeEntry) + 4, 0x80000000u | 0x7FFFFFF0u); },
     "subdirectory of type 6 points outside the file", 6},
    {"TypeEntryPointsToData",
     [](TestImage& t) { Put32(t.bytes, t.file(t.offsets[kStringsEn].typeEntry) + 4, t.offsets[kStringsEn].dataEntry); },
     "type 6 points to a data entry where a subdirectory belongs", 6},
    {"LanguageEntryPointsToDirectory",
     [](TestImage& t) { Put32(t.bytes, t.file(t.offsets[kStringsEn].languageEntry) + 4, 0x80000000u); },
     "type 6, name 2, language 1033 points to a subdirectory where a data entry belongs", 7},
    {"NameStringOutsideTheFile",
     [](TestImage& t) { Put32(t.bytes, t.file(t.offsets[0].typeEntry), 0x80000000u | 0x00FFFFFFu); },
     "a type name at offset 0x", 7},
    {"DataEntryCutByTheFileEnd",
     [](TestImage& t) {
       // Points the entry at the last 8 bytes of the file, so only half of the 16-byte data entry
       // is there.
       Put32(t.bytes, t.file(t.offsets[kStringsEn].languageEntry) + 4,
             static_cast<std::uint32_t>(t.bytes.size() - kSectionFileOffset - 8));
     },
     "data entry of type 6, name 2, language 1033 at offset 0x", 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, PeImageDamage, testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeImageDamageEdges, DataEndingAtTheFileEndIsAcceptedOneByteMoreIsRefused) {
  TestImage built = BuildImage(SampleResources(), false);
  const std::size_t sizeField = built.file(built.offsets[kVersion].dataEntry) + 4;
  // Confirms that the builder put the last data byte at the end of the file, which the rest of the
  // test depends on.
  ASSERT_EQ(built.file(built.offsets[kVersion].data) + Get32(built.bytes, sizeField), built.bytes.size());
  ASSERT_TRUE(Read(built.bytes)->Find(16, 1, 0));

  Put32(built.bytes, sizeField, Get32(built.bytes, sizeField) + 1);
  const auto image = Read(built.bytes);
  SetLastError(0);
  EXPECT_FALSE(image->Find(16, 1, 0));
  // The type and name remain in the tree and only the language entry is dropped, so the lookup
  // fails at the language level.
  EXPECT_EQ(GetLastError(), kErrorResourceLangNotFound);
  ASSERT_EQ(image->damage().size(), 1u);
  EXPECT_EQ(image->damage()[0],
            "resource data entry at offset " + HexOffset(built.file(built.offsets[kVersion].dataEntry)) +
                " (type 16, name 1, language 0): data at RVA " + HexOffset(kSectionRva + built.offsets[kVersion].data) +
                ", size 0xd runs past the end of the file");
}

TEST(PeImageDamageEdges, SubdirectoryOutsideTheFileIsDescribedExactly) {
  TestImage built = BuildImage(SampleResources(), false);
  // Resource 3 is the first dialog, but its type entry serves all four, so type 5 disappears as a
  // whole. Offset 0x10000 is far beyond the file's 0x468 bytes.
  Put32(built.bytes, built.file(built.offsets[3].typeEntry) + 4, 0x80000000u | 0x10000u);
  const auto image = Read(built.bytes);
  ASSERT_EQ(image->damage().size(), 1u);
  EXPECT_EQ(image->damage()[0], "resource directory at offset 0x200: subdirectory of type 5 points outside the file");
  EXPECT_EQ(Types(*image), (std::vector<std::string>{"MYTYPE", "6", "16"}));
}

TEST(PeImageDamageEdges, AbsurdEntryCountsAreBoundedByTheFile) {
  TestImage built = BuildImage(SampleResources(), false);
  Put16(built.bytes, built.file(0) + 14, 0xFFFF);  // root: 65535 numbered entries
  Put16(built.bytes, built.file(0) + 12, 0xFFFF);  // and as many named ones
  const auto image = Read(built.bytes);
  ASSERT_TRUE(image);
  ASSERT_FALSE(image->damage().empty());
  // What the section can hold after the 16-byte root header: (616 - 16) / 8 = 75 entries, against
  // a claim of 2 × 65535 = 131070.
  const std::size_t fit = (built.sectionSize - 16) / 8;
  EXPECT_EQ(image->damage()[0], "resource directory at offset 0x200: claims 131070 entries, only " +
                                    std::to_string(fit) + " fit in the file");
  // The real types come first and survive; what follows them is noise.
  const auto types = Types(*image);
  // Bytes after the four real entries are now read as entries too, and some may pass as types, so
  // the total isn't fixed.
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 4),
            (std::vector<std::string>{"MYTYPE", "6", "5", "16"}));
  // The number of resources isn't checked here; the walk only has to stay within the file.
  ExerciseEverything(*image);
}

// ---------------------------------------------------------------------------

TEST(PeImageRobustness, EveryTruncationIsSafe) {
  for (const bool is64 : {false, true}) {
    const Bytes full = BuildImage(SampleResources(), is64).bytes;
    // The fixed part of the optional header is the least an image needs.
    const std::size_t headersEnd = kOptionalOffset + (is64 ? 112 : 96);
    for (std::size_t length = 0; length <= full.size(); ++length) {
      SCOPED_TRACE(length);
      SetLastError(0);
      // Copies just the first length bytes into a vector of their own, so a read past the cut
      // leaves the data instead of hitting the rest of the image.
      const auto image = Read(Bytes(full.begin(), full.begin() + length));
      if (length < headersEnd) {
        EXPECT_FALSE(image);
        EXPECT_EQ(GetLastError(), kErrorBadExeFormat);
        continue;
      }
      ASSERT_TRUE(image);
      // The last resource ends at the end of the file: any cut loses it.
      const std::size_t found = ExerciseEverything(*image);
      if (length == full.size()) {
        EXPECT_EQ(found, 8u);
      } else {
        EXPECT_LT(found, 8u);
      }
    }
  }
}

TEST(PeImageRobustness, RandomByteFlipsAreSafe) {
  // A fixed seed makes a failure repeatable. The standard defines this generator's sequence
  // exactly, and plain % is used instead of a distribution, whose results may differ between
  // libraries.
  std::mt19937 random(20240611);
  for (const bool is64 : {false, true}) {
    const Bytes sound = BuildImage(SampleResources(), is64).bytes;
    for (int iteration = 0; iteration < 3000; ++iteration) {
      Bytes bytes = sound;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i) {
        // Most flips go to the resource section, where the walk is.
        const std::size_t at = (random() % 4 == 0)
                                   ? random() % bytes.size()
                                   : kSectionFileOffset + random() % (bytes.size() - kSectionFileOffset);
        bytes[at] = static_cast<std::uint8_t>(random());
      }
      // Either outcome is accepted, as a flip may hit a header; what counts are the bounds checks
      // made during the walk.
      if (const auto image = Read(bytes)) {
        ExerciseEverything(*image);
      }
    }
  }
}

TEST(PeImageRobustness, NonImagesAreRefused) {
  const Bytes sound = BuildImage(SampleResources(), false).bytes;
  // Replaces four bytes in a fresh copy, so the rows don't affect each other. Lowest byte first,
  // 0x00905A4C starts with "LZ" instead of "MZ". An offset of 0xFFFFFFF0 plus the 24 bytes of
  // signature and COFF header would wrap to 8 in 32 bits.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    Bytes b = sound;
    Put32(b, at, value);
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", Text("This is not a program at all, only a long enough line of text to fill a DOS header.")},
      {"DOS header only", Bytes(sound.begin(), sound.begin() + 0x40)},
      {"no MZ", patched(0, 0x00905A4C)},
      {"e_lfanew past the end", patched(0x3C, 0xFFFFFFF0)},
      {"no PE signature", patched(kPeOffset, 0x00004551)},
      {"ROM optional header", patched(kOptionalOffset, 0x107)},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    std::string reason;
    // A refusal is reported twice: as a last error for callers and as readable text through the
    // optional second argument.
    EXPECT_FALSE(PeImage::FromBytes(c.bytes, &reason)) << c.name;
    EXPECT_EQ(GetLastError(), kErrorBadExeFormat) << c.name;
    EXPECT_FALSE(reason.empty()) << c.name;
  }
}

// ---------------------------------------------------------------------------

TEST(PeImageOpen, ReadsAFileAndMapsFailuresToSystemCodes) {
  const auto folder = testsupport::FreshFolder("pe-open");
  const auto good = folder / "good.dll";
  const auto text = folder / "notes.txt";
  {
    const Bytes bytes = BuildImage(SampleResources(), true).bytes;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Open reads it.
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::ofstream(text) << "MZ but nothing else of an image\n";
  }
  const auto image = PeImage::Open(good.string());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->AllResources().size(), 8u);

  // A missing file and a missing folder both give ENOENT, which the errno table maps to
  // kErrorFileNotFound, so the second row needs a distinction beyond that table. Opening a folder
  // counts as access denied, as EISDIR does there.
  const struct {
    std::string path;
    DWORD code;
  } cases[] = {
      {(folder / "missing.dll").string(), kErrorFileNotFound},
      {(folder / "no-such-folder" / "x.dll").string(), kErrorPathNotFound},
      {(good / "x.dll").string(), kErrorPathNotFound},  // a file on the way
      {folder.string(), kErrorAccessDenied},
      {text.string(), kErrorBadExeFormat},
      {"", kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(PeImage::Open(c.path)) << c.path;
    EXPECT_EQ(GetLastError(), c.code) << c.path;
  }
}

TEST(PeImageOpen, UnreadableFileIsAccessDenied) {
  // Root can open the file whatever its mode, and two bytes would then be refused as a bad image
  // instead.
  if (geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root";
  }
  const auto file = testsupport::FreshFolder("pe-denied") / "locked.dll";
  std::ofstream(file) << "MZ";
  // Taking away all permissions must succeed, or the test would not be checking a denied open.
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  SetLastError(0);
  EXPECT_FALSE(PeImage::Open(file.string()));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

}  // namespace
