// Tests of the resource updater: a matrix of PE layouts (built with the
// MinGW and LLVM linkers from the fixtures' compiled resources, and patched
// here where no linker makes them) × resource changes, each result checked
// with our reader and llvm-readobj; the same-size round trip on MinGW,
// LLVM and wine binaries; failures and their last-error codes; and the
// in-memory committed state as the file services see it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/PeImage.h"
#include "platform/PeLayoutWriter.h"
#include "platform/PeResourceUpdater.h"
#include "platform/ResourceTable.h"
#include "platform/UniqueFd.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using Bytes = std::vector<std::uint8_t>;
using Key = std::tuple<std::string, std::string, std::uint16_t>;
using Resources = std::map<Key, Bytes>;

// Language identifier 0x0409, US English. The fixtures' menu resource is stored under it, and most
// tests add their own resources under it too.
constexpr std::uint16_t kEnglish = 1033;
// WithOverlayAndChecksum appends this many bytes, and the matrix test looks for the same number at
// the end of the result, so both must use this constant.
constexpr std::size_t kOverlaySize = 1000;

// Reads straight from disk, past the updater, so it does not see commits that are still held in
// memory. Several tests depend on that to tell a pending change from a written one. A file that
// can't be opened gives an empty vector, not an error.
Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Little-endian read without a bounds check: the caller guarantees four bytes at the offset. The
// top byte is widened to unsigned first, because shifting a byte of 0x80 or more left by 24 as an
// int would run into the sign bit.
std::uint32_t Get32(const Bytes& b, std::uint64_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Inverse of Get32: 0x12345678 is stored as 78 56 34 12. It overwrites in place and never grows
// the vector.
void Put32(Bytes& b, std::uint64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Predictable test data: seed 1 gives 1, 8, 15 and so on, modulo 256. As 7 is odd, the sequence
// repeats only after 256 bytes, so a comparison notices data that moved by a few bytes. Size 0
// gives an empty vector, which Change treats as a removal.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// Flushes before opening, because Change only commits to memory and the reader would otherwise see
// the old file. Tests that want to prove that some other call did the flushing must use
// PeImage::Open directly. Failures are recorded without stopping the test, so the returned pointer
// can be null.
std::unique_ptr<PeImage> Open(const fs::path& path) {
  EXPECT_TRUE(FlushUpdates(path.string())) << LastResourceUpdateFailure();
  auto image = PeImage::Open(path.string());
  EXPECT_TRUE(image) << path;
  return image;
}

// Flattens the resource tree into a map, so two files compare equal whatever order their leaves
// are stored in. Numeric identifiers become decimal text, the form IdOf turns back into numbers.
Resources ResourcesOf(const PeImage& image) {
  Resources out;
  for (const auto& r : image.AllResources()) {
    const auto data = image.bytes().subspan(r.fileOffset, r.size);
    // The data is copied out of the image, which lets callers pass a temporary image and keep the
    // map after it is gone.
    out[{r.type.toString(), r.name.toString(), r.language}] = Bytes(data.begin(), data.end());
  }
  return out;
}

// Turns the text of a Key back into an identifier: "10" becomes the number 10, while "Big" and the
// empty string go through FromUtf8 as names. Digits must stay within 16 bits, as the cast would
// cut 65546 down to 10.
ResourceId IdOf(const std::string& text) {
  const bool number = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  return number ? ResourceId(static_cast<std::uint16_t>(std::stoi(text))) : ResourceId::FromUtf8(text);
}

// One begin / change / commit, as the backward conversion does per resource.
void Change(const fs::path& path, const Key& key, const Bytes& data) {
  // Passing false keeps the resources already in the file; true would start from an empty set. The
  // ASSERT macros in this helper leave only the helper, so a calling test runs on after a failure
  // here.
  ResourceUpdateHandle h = BeginUpdateResource(path.string(), false);
  ASSERT_TRUE(h) << path << ": " << LastResourceUpdateFailure();
  // Empty data removes the resource, and removing one that doesn't exist is an error, so callers
  // may pass empty data only for a key that is present.
  ASSERT_TRUE(UpdateResource(h, IdOf(std::get<0>(key)), IdOf(std::get<1>(key)), std::get<2>(key), data))
      << LastResourceUpdateFailure();
  ASSERT_TRUE(EndUpdateResource(h, false));
}

// The shell's own lookup decides, so a tool counts as present when the PATH of the test process
// finds it.
bool HaveTool(const std::string& tool) {
  return testsupport::RunCommand("command -v " + testsupport::ShellQuote(tool) + " >/dev/null").status == 0;
}

// --- Layout variants ---------------------------------------------------------

const PeSectionHeader* ResourceSection(const PeImage& image) {
  // Finds the section whose address range contains the start of the resource directory. The larger
  // of virtual and raw size is used, since either can exceed the other. The result points into the
  // image's headers, so the image must outlive it. It is null when no section matches, as in the
  // "nores" layout.
  const auto dir = image.headers().directory(PeDirectory::Resource);
  for (const auto& s : image.headers().sections) {
    if (dir && dir->virtualAddress >= s.virtualAddress &&
        dir->virtualAddress < s.virtualAddress + std::max(s.virtualSize, s.sizeOfRawData)) {
      return &s;
    }
  }
  return nullptr;
}

// Moves the tree 0x40 bytes into its section, behind bytes that must stay.
Bytes ShiftTreeIntoSection(Bytes file) {
  // Expects the tree to start exactly at its section's start. Directory offsets inside the tree
  // are relative to its root and survive the move. What has to follow is everything that holds an
  // absolute address: the data entries, the data directory and the section's virtual size.
  auto image = PeImage::FromBytes(file);
  const PeSectionHeader& s = *ResourceSection(*image);
  const auto& h = image->headers();
  const std::uint32_t shift = 0x40;
  const std::uint32_t used = h.directory(PeDirectory::Resource)->size;
  // The raw size is not changed, so the moved tree has to fit into the padding the linker left at
  // the section's end.
  EXPECT_LE(used + shift, s.sizeOfRawData);
  // Source and destination overlap and the data moves towards higher offsets, so it is copied from
  // the end. A forward copy would overwrite bytes it had yet to read.
  std::copy_backward(file.begin() + s.pointerToRawData, file.begin() + s.pointerToRawData + used,
                     file.begin() + s.pointerToRawData + used + shift);
  std::fill(file.begin() + s.pointerToRawData, file.begin() + s.pointerToRawData + shift, 0xA5);
  // The leaves were parsed before the move, so both the entry's place and the address in it need
  // the shift. An entry at file offset 0x448 that pointed to 0x3060 now sits at 0x488 and must
  // point to 0x30A0.
  for (const auto& leaf : image->resources().leaves()) {
    Put32(file, leaf.dataEntryOffset + shift, leaf.dataRva + shift);
  }
  // Data directory entries are 8 bytes, address then size, and the resource entry has index 2.
  // Only the address changes; the tree is as large as before.
  const std::uint64_t dd = h.dataDirectoryOffset + 2 * 8;
  Put32(file, dd, Get32(file, dd) + shift);
  // VirtualSize is at offset 8 of a section header. It grows by the shift so that the end of the
  // moved data still counts as part of the section.
  Put32(file, s.headerOffset + 8, s.virtualSize + shift);
  return file;
}

// Gives the resource section a raw size that is no multiple of the file
// alignment (the bytes behind it stay in the file as a gap or are cut).
Bytes UnalignRawSize(Bytes file) {
  auto image = PeImage::FromBytes(file);
  const PeSectionHeader& s = *ResourceSection(*image);
  // Rounds the virtual size up to 16 and adds 8: 0x1234 gives 0x1240, then 0x1248. The result is
  // never a multiple of 16, hence of no file alignment of 512 or more, and it still covers all of
  // the section's used bytes.
  const std::uint32_t raw = (s.virtualSize + 15) / 16 * 16 + 8;
  EXPECT_LT(raw, s.sizeOfRawData);
  // SizeOfRawData is at offset 16 of the section header. The parsed header in s keeps the old
  // value, which the next line needs to tell whether the section ended the file.
  Put32(file, s.headerOffset + 16, raw);
  if (s.pointerToRawData + s.sizeOfRawData == file.size()) file.resize(s.pointerToRawData + raw);
  return file;
}

// An overlay is data behind the last section that no header describes, so an updater that rebuilds
// the file from its headers alone would lose it.
Bytes WithOverlayAndChecksum(Bytes file) {
  const Bytes overlay = Pattern(kOverlaySize, 3);
  file.insert(file.end(), overlay.begin(), overlay.end());
  auto image = PeImage::FromBytes(file);
  Put32(file, image->headers().checkSumOffset, 1);  // "set": the update must recompute it
  return file;
}

// The name picks the recipe in Variants::Path. The arch, "x86" or "x64", selects the fixture
// folder, the compiler prefix and the linker's machine type, so no other spelling works.
struct Variant {
  std::string name;
  std::string arch;
};

// Builds each layout when it is first asked for and keeps it in one folder for the whole run. The
// files are shared between tests, so a test must copy one before changing it.
class Variants {
 public:
  static Variants& Get() {
    static Variants v;
    return v;
  }
  // Returns the file for a layout, linking it if it isn't there yet; an existing file is taken as
  // finished. A name no branch knows builds nothing and yields a path that doesn't exist, so a new
  // layout in AllCases needs a branch here.
  fs::path Path(const Variant& v) {
    const fs::path out = folder_ / (v.arch + "-" + v.name + ".bin");
    if (fs::exists(out)) return out;
    const fs::path res = testsupport::Fixture(v.arch, "strings_two_languages.res.o");
    const std::string gcc = (v.arch == "x86" ? "i686" : "x86_64") + std::string("-w64-mingw32-gcc");
    const auto link = [&](const std::string& flags, const std::string& objects, const fs::path& to) {
      const auto r = testsupport::RunCommand(gcc + " " + flags + " -o " + testsupport::ShellQuote(to.string()) + " " +
                                             testsupport::ShellQuote(stub_.string()) + " " + objects);
      EXPECT_EQ(r.status, 0) << r.err;
    };
    const auto q = [](const fs::path& p) { return testsupport::ShellQuote(p.string()); };
    if (v.name == "last" || v.name == "offset") {
      // The DLL is linked from the resource object alone, with no entry point and no default
      // libraries, so no section with movable content follows the resources. "offset" starts from
      // the same link and then has its tree shifted.
      const auto r = testsupport::RunCommand("lld-link /dll /noentry /nodefaultlib /safeseh:no /machine:" + v.arch +
                                             " /out:" + q(folder_ / (v.arch + "-lld.dll")) + " " + q(res));
      EXPECT_EQ(r.status, 0) << r.err;
      Bytes file = ReadAll(folder_ / (v.arch + "-lld.dll"));
      WriteAll(out, v.name == "offset" ? ShiftTreeIntoSection(file) : file);
    } else if (v.name == "reloc" || v.name == "unaligned" || v.name == "overlay") {
      // A stripped DLL has relocations behind its resources, the tail that the updater has to move
      // when the tree grows. "unaligned" and "overlay" are this same file, patched after the link.
      link("-s -shared", q(res), out);
      if (v.name == "unaligned") WriteAll(out, UnalignRawSize(ReadAll(out)));
      if (v.name == "overlay") WriteAll(out, WithOverlayAndChecksum(ReadAll(out)));
    } else if (v.name == "debug") {
      // Keeping the debug information puts sections behind the resources that can't be moved, so a
      // tree that outgrows its place needs a new section.
      link("-g", q(res), out);
    } else if (v.name == "nores") {
      // Links the stub without the resource object, so the updater has to create both the tree and
      // its section.
      link("-s", "", out);
    }
    return out;
  }

 private:
  Variants() : folder_(testsupport::FreshFolder("updater-variants")), stub_(folder_ / "stub.c") {
    // The temporary stream is closed at the end of this statement, so the source is complete on
    // disk before a compiler reads it.
    std::ofstream(stub_) << "int main(void) { return 0; }\n";
  }
  // Must be declared before stub_, whose initialiser uses it; members are initialised in
  // declaration order.
  fs::path folder_;
  fs::path stub_;
};

// --- The layout matrix ---------------------------------------------------------

enum class Operation { NoChange, RemoveAll, AddOne, AddTwoPages };

struct MatrixCase {
  Variant variant;
  Operation operation;
};

// Builds names such as x64_debug_AddOne. GoogleTest requires them to be unique and made of
// letters, digits and underscores, so variant names must keep to that as well.
std::string CaseName(const testing::TestParamInfo<MatrixCase>& info) {
  // Indexed by the enum's value: the order must match Operation, and a new operation needs an
  // entry here.
  static const char* const names[] = {"NoChange", "RemoveAll", "AddOne", "AddTwoPages"};
  return info.param.variant.arch + "_" + info.param.variant.name + "_" + names[static_cast<int>(info.param.operation)];
}

class LayoutMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(LayoutMatrix, ResultLoadsWithExactlyTheExpectedResourcesAndKeepsTheRest) {
  if (!HaveTool("lld-link") || !HaveTool("llvm-readobj")) GTEST_SKIP() << "needs lld-link and llvm-readobj";
  const auto& [variant, operation] = GetParam();
  // The shared variant file stays untouched as the reference, also for the readobj comparison
  // further down; the changes go to a copy.
  const fs::path source = Variants::Get().Path(variant);
  const fs::path path = testsupport::FreshFolder("matrix") / "target.bin";
  fs::copy_file(source, path);
  const Bytes before = ReadAll(path);
  auto original = PeImage::FromBytes(before);
  ASSERT_TRUE(original);
  // A layout our reader already finds damaged would make the later checks meaningless, so the test
  // stops here.
  ASSERT_TRUE(original->damage().empty());
  Resources expected = ResourcesOf(*original);

  // Each branch changes the file through the updater and makes the same change to the expected
  // map. Nothing reaches the disk until Open flushes below.
  switch (operation) {
    case Operation::NoChange:
      // Removes and restores one resource at a time, each step as its own commit, so the tree
      // passes through many intermediate states before it is complete again.
      for (const auto& [key, data] : ResourcesOf(*original)) {
        Change(path, key, {});
        Change(path, key, data);
      }
      break;
    case Operation::RemoveAll:
      for (const auto& [key, data] : ResourcesOf(*original)) Change(path, key, {});
      expected.clear();
      break;
    case Operation::AddOne:
      // A named type with a numeric name; the next case is the reverse. Together they exercise
      // both kinds of identifier at both levels of the tree.
      expected[{"EXTRA", "10", kEnglish}] = Pattern(100, 1);
      Change(path, {"EXTRA", "10", kEnglish}, Pattern(100, 1));
      break;
    case Operation::AddTwoPages:
      // 9000 bytes are two 4096-byte pages and 808 bytes more, so the padding behind the old tree
      // can't take them and the section has to grow or move.
      expected[{"10", "Big", 7}] = Pattern(9000, 2);
      Change(path, {"10", "Big", 7}, Pattern(9000, 2));
      break;
  }
  auto result = Open(path);
  ASSERT_TRUE(result);
  // The streamed text is evaluated only when the expectation fails, which is when the list has a
  // front element.
  EXPECT_TRUE(result->damage().empty()) << result->damage().front();
  EXPECT_EQ(ResourcesOf(*result), expected);
  const Bytes after = ReadAll(path);
  if (operation == Operation::NoChange) {
    EXPECT_EQ(after.size(), before.size());
  }

  // llvm-readobj reads the tree from its section's start, so it cannot
  // dump the "offset" layout; it must accept every result whose source it
  // accepted.
  const auto readobj = [](const fs::path& file) {
    return testsupport::RunCommand("llvm-readobj --coff-resources --sections " +
                                   testsupport::ShellQuote(file.string()));
  };
  const auto dump = readobj(path);
  const bool sourceDumps = readobj(source).status == 0;
  EXPECT_EQ(dump.status == 0, sourceDumps) << dump.err;
  if (sourceDumps && !expected.empty()) {
    // The count is of leaves, so one resource in two languages counts twice, as it does in the
    // expected map.
    EXPECT_NE(dump.out.find("Total Number of Resources: " + std::to_string(expected.size())), std::string::npos)
        << dump.out;
  }
  if (variant.name == "debug") {
    // A section name longer than 8 characters is kept in the COFF string table and the header
    // holds only a reference to it. An update that lost or misplaced that table would leave the
    // name unreadable.
    EXPECT_NE(dump.out.find("Name: .debug_info"), std::string::npos) << "long section names lost";
  }

  // Every section keeps its place and bytes, except the resources' own and
  // relocations that had to move behind them (same bytes elsewhere).
  const PeSectionHeader* oldResources = ResourceSection(*original);
  for (const auto& s : original->headers().sections) {
    // Sections are matched by the position of their header, not by name, which also proves that
    // existing headers keep their slots.
    const auto same = std::find_if(result->headers().sections.begin(), result->headers().sections.end(),
                                   [&](const PeSectionHeader& n) { return n.headerOffset == s.headerOffset; });
    ASSERT_NE(same, result->headers().sections.end());
    const auto oldBytes = original->bytes().subspan(s.pointerToRawData, s.sizeOfRawData);
    const auto newBytes = result->bytes().subspan(same->pointerToRawData, same->sizeOfRawData);
    // Comparing pointers works because both point into the original's section list. The resource
    // section may change in size and content, but not in address or file position. Without a
    // resource section the pointer is null and every section takes the strict checks below.
    if (&s == oldResources) {
      EXPECT_EQ(same->virtualAddress, s.virtualAddress);
      EXPECT_EQ(same->pointerToRawData, s.pointerToRawData);
      continue;
    }
    EXPECT_TRUE(std::equal(oldBytes.begin(), oldBytes.end(), newBytes.begin(), newBytes.end())) << s.name;
    // Relocations may move in the file and in memory, but their bytes were compared just above, so
    // only their place is left free.
    if (s.name != ".reloc") {
      EXPECT_EQ(same->virtualAddress, s.virtualAddress) << s.name;
      EXPECT_EQ(same->pointerToRawData, s.pointerToRawData) << s.name;
    }
  }
  // Only a layout without a movable tail gets a new section; growing moves
  // the relocations, and the directory follows them.
  const bool needsNewSection =
      variant.name == "nores" || (variant.name == "debug" && operation == Operation::AddTwoPages);
  EXPECT_EQ(result->headers().sections.size(), original->headers().sections.size() + (needsNewSection ? 1 : 0));
  for (const auto& s : result->headers().sections) {
    if (s.name == ".reloc") {
      EXPECT_EQ(result->headers().directory(PeDirectory::BaseRelocation)->virtualAddress, s.virtualAddress);
    }
  }
  if (variant.name == "offset") {
    // Using the original's file position in the result is valid, as the loop above has checked
    // that the resource section stayed there. The 0x40 must match the shift in
    // ShiftTreeIntoSection.
    const auto kept = result->bytes().subspan(oldResources->pointerToRawData, 0x40);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](std::uint8_t b) { return b == 0xA5; }));
  }
  if (variant.name == "overlay") {
    // Guards the iterator arithmetic in the next line, which would step before the start of a
    // shorter file.
    ASSERT_GE(after.size(), kOverlaySize);
    EXPECT_TRUE(std::equal(after.end() - kOverlaySize, after.end(), Pattern(kOverlaySize, 3).begin()));
    // The source carried the value 1, so this passes only if the update computed the sum anew over
    // the finished file.
    EXPECT_EQ(result->headers().checkSum, PeLayoutWriter::Checksum(after, result->headers().checkSumOffset));
  }
}

// Two architectures, seven layouts and four operations make 56 combinations. A file without
// resources has nothing to remove or restore, which takes away 2 × 2 and leaves 52. Only names are
// put together here; linking waits until a test asks for the file.
std::vector<MatrixCase> AllCases() {
  std::vector<MatrixCase> cases;
  for (const char* arch : {"x86", "x64"}) {
    for (const char* name : {"last", "reloc", "debug", "offset", "unaligned", "nores", "overlay"}) {
      for (auto op : {Operation::NoChange, Operation::RemoveAll, Operation::AddOne, Operation::AddTwoPages}) {
        if (std::string(name) == "nores" && (op == Operation::NoChange || op == Operation::RemoveAll)) continue;
        cases.push_back({{name, arch}, op});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutMatrix, testing::ValuesIn(AllCases()), CaseName);

// A file whose every byte keeps its place starts as a copy-on-write mapping
// of its source instead of a zeroed copy: the two give the same bytes, for
// every layout and change of the matrix.
TEST(LayoutWriter, StartingFromTheSourceFileGivesTheSameFile) {
  if (!HaveTool("lld-link")) GTEST_SKIP() << "needs lld-link";
  int mapped = 0;
  for (const MatrixCase& c : AllCases()) {
    SCOPED_TRACE(CaseName(testing::TestParamInfo<MatrixCase>(c, 0)));
    const fs::path source = Variants::Get().Path(c.variant);
    auto image = PeImage::Open(source.string());
    ASSERT_TRUE(image);
    std::string error;
    auto table = ResourceTable::Load(*image, nullptr, error);
    ASSERT_TRUE(table) << error;
    const auto put = [&](const Key& key, const Bytes& data) {
      table->Put(IdOf(std::get<0>(key)), IdOf(std::get<1>(key)), std::get<2>(key), ResourceBlob::Copy(data));
    };
    switch (c.operation) {
      case Operation::NoChange: break;
      case Operation::RemoveAll: table->Clear(); break;
      case Operation::AddOne: put({"EXTRA", "10", kEnglish}, Pattern(100, 1)); break;
      case Operation::AddTwoPages: put({"10", "Big", 7}, Pattern(9000, 2)); break;
    }
    const ResourceLayoutStyle style = ResourceLayoutStyle::Detect(*image, *table);
    PeLayoutWriter copying(*image), mapping(*image);
    PeLayoutWriter::Failure failure;
    const auto copied = copying.Write(*table, style, failure);
    ASSERT_TRUE(copied) << failure.text;
    const UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    const auto fromSource = mapping.Write(*table, style, failure, fd.Get());
    ASSERT_TRUE(fromSource) << failure.text;
    EXPECT_EQ(mapping.placement(), copying.placement());
    const auto a = copied->View(), b = fromSource->View();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    EXPECT_FALSE(copied->copyOnWrite());
    const bool inPlace = copying.placement() == PeLayoutWriter::Placement::InPlace ||
                         copying.placement() == PeLayoutWriter::Placement::Unchanged;
    if (!inPlace) {
      EXPECT_FALSE(fromSource->copyOnWrite());
    }
    mapped += fromSource->copyOnWrite() ? 1 : 0;
  }
  EXPECT_GT(mapped, 0);
}

// --- Same-size round trip ------------------------------------------------------

// Removing every resource and writing each back leaves the file as it was:
// same size for every common linker, and the same bytes where the linker's
// arrangement is one the updater reproduces (all but the CheckSum field).
void ExpectRoundTrip(const fs::path& source, bool sameBytes) {
  const fs::path path = testsupport::FreshFolder("roundtrip") / source.filename();
  fs::copy_file(source, path);
  const Bytes before = ReadAll(path);
  auto original = PeImage::FromBytes(before);
  ASSERT_TRUE(original);
  const Resources resources = ResourcesOf(*original);
  // All resources go before the first returns, so the tree is empty in between, unlike in the
  // matrix's NoChange. They return in the map's order, where the text "10" sorts before "9", so
  // the file's own arrangement has to come from the updater and not from the order of the calls.
  for (const auto& [key, data] : resources) Change(path, key, {});
  for (const auto& [key, data] : resources) Change(path, key, data);
  ASSERT_TRUE(FlushUpdates(path.string())) << LastResourceUpdateFailure();
  Bytes after = ReadAll(path);
  ASSERT_EQ(after.size(), before.size()) << source;
  auto result = PeImage::FromBytes(after);
  EXPECT_EQ(ResourcesOf(*result), resources);
  if (sameBytes) {
    // Puts the original checksum back into the result, which takes that one field out of the
    // comparison.
    Put32(after, original->headers().checkSumOffset, original->headers().checkSum);
    EXPECT_TRUE(after == before) << source << ": bytes differ";
  }
}

TEST(UpdaterRoundTrip, MinGwFixturesKeepSizeAndBytes) {
  for (const char* arch : {"x86", "x64"}) {
    for (const char* name : {"menus.exe", "dialogs.dll", "strings_two_languages.exe", "version_dlginit.dll"}) {
      ExpectRoundTrip(testsupport::Fixture(arch, name), true);
    }
  }
}

// The bytes are not compared here, only the size and the resources.
TEST(UpdaterRoundTrip, LlvmLinkedKeepsSize) {
  if (!HaveTool("lld-link")) GTEST_SKIP() << "needs lld-link";
  for (const char* arch : {"x86", "x64"}) ExpectRoundTrip(Variants::Get().Path({"last", arch}), false);
}

TEST(UpdaterRoundTrip, WineDllsKeepSizeAndBytes) {
  const fs::path wine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
  if (!fs::exists(wine)) GTEST_SKIP() << "wine64 DLLs not installed";
  for (const char* name : {"notepad.exe", "comctl32.dll", "user32.dll", "shell32.dll"}) {
    // A binary that this wine package lacks is passed over, so the test can succeed having checked
    // fewer than the four.
    if (fs::exists(wine / name)) ExpectRoundTrip(wine / name, true);
  }
}

// --- Failures ------------------------------------------------------------------

TEST(UpdaterFailures, EveryFailureSetsTheSystemCode) {
  const fs::path folder = testsupport::FreshFolder("failures");
  const fs::path notPe = folder / "text.exe";
  WriteAll(notPe, Bytes(4096, 'x'));
  const fs::path readOnly = folder / "readonly.exe";
  fs::copy_file(testsupport::Fixture("x64", "menus.exe"), readOnly);
  ::chmod(readOnly.c_str(), 0444);

  const struct {
    fs::path path;
    DWORD code;
  } opens[] = {{folder / "missing.exe", kErrorFileNotFound},
               {folder / "nofolder" / "a.exe", kErrorPathNotFound},
               {notPe, kErrorBadExeFormat},
               {folder, kErrorAccessDenied}};
  for (const auto& c : opens) {
    // Clears the code left by the previous case, which could otherwise make a call that sets
    // nothing look right.
    SetLastError(kErrorSuccess);
    EXPECT_EQ(BeginUpdateResource(c.path.string(), false), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.code) << c.path;
  }
  // Root may write to a file whatever its permission bits say, so this case holds only for an
  // ordinary user.
  if (::geteuid() != 0) {
    EXPECT_EQ(BeginUpdateResource(readOnly.string(), false), nullptr);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  }

  const fs::path path = folder / "menus.exe";
  fs::copy_file(testsupport::Fixture("x64", "menus.exe"), path);
  ResourceUpdateHandle h = BeginUpdateResource(path.string(), false);
  ASSERT_TRUE(h);
  // Each row misses at a deeper level of the tree: the type, then the name under an existing type,
  // then the language under an existing name. The last row is refused for its empty name. All use
  // one handle, and the valid removal afterwards shows that failed calls leave it usable.
  const struct {
    ResourceId type;
    ResourceId name;
    std::uint16_t language;
    DWORD code;
  } removals[] = {{ResourceId(9), ResourceId(100), kEnglish, kErrorResourceTypeNotFound},
                  {ResourceId(4), ResourceId(101), kEnglish, kErrorResourceNameNotFound},
                  {ResourceId(4), ResourceId(100), 7, kErrorResourceLangNotFound},
                  {ResourceId(4), ResourceId(std::u16string()), kEnglish, kErrorInvalidParameter}};
  for (const auto& c : removals) {
    EXPECT_FALSE(UpdateResource(h, c.type, c.name, c.language, {}));
    EXPECT_EQ(GetLastError(), c.code) << c.type.toString() << "/" << c.name.toString();
  }
  // Removed once within the update: a second removal misses.
  EXPECT_TRUE(UpdateResource(h, 4, 100, kEnglish, {}));
  // The miss is reported for the language, even though this call follows the removal of the very
  // entry it names.
  EXPECT_FALSE(UpdateResource(h, 4, 100, kEnglish, {}));
  EXPECT_EQ(GetLastError(), kErrorResourceLangNotFound);
  EXPECT_TRUE(EndUpdateResource(h, false));
  // Ending an update uses up its handle, also when the commit succeeded. A later call with the old
  // value has to be recognised and refused with an error code.
  EXPECT_FALSE(EndUpdateResource(h, false));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_FALSE(UpdateResource(h, 4, 100, kEnglish, Bytes{1}));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  // Drops the committed removal, so that a FlushAllUpdates in a later test of this process does
  // not write it.
  DiscardUpdates(path.string());
}

TEST(UpdaterFailures, DamagedResourceTreeIsRefusedUnlessEverythingGoes) {
  const fs::path path = testsupport::FreshFolder("damaged") / "menus.exe";
  Bytes file = ReadAll(testsupport::Fixture("x64", "menus.exe"));
  auto image = PeImage::FromBytes(file);
  // The first data entry's data now lies far outside the file.
  Put32(file, image->resources().leaves().front().dataEntryOffset, 0x7FFFFFF0);
  WriteAll(path, file);
  // Makes sure our reader notices the damage; otherwise the refusal below would have another
  // cause.
  ASSERT_FALSE(PeImage::FromBytes(file)->damage().empty());

  EXPECT_EQ(BeginUpdateResource(path.string(), false), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidData);
  // With true the existing resources are dropped, so the damaged tree is not needed and the update
  // can begin. The result then holds the new resource and nothing else.
  ResourceUpdateHandle h = BeginUpdateResource(path.string(), true);
  ASSERT_TRUE(h) << LastResourceUpdateFailure();
  ASSERT_TRUE(UpdateResource(h, 6, 1, kEnglish, Pattern(40, 9)));
  ASSERT_TRUE(EndUpdateResource(h, false));
  auto result = Open(path);
  EXPECT_TRUE(result->damage().empty());
  EXPECT_EQ(ResourcesOf(*result), (Resources{{{"6", "1", kEnglish}, Pattern(40, 9)}}));
}

TEST(UpdaterFailures, NoRoomForANewSectionHeaderFailsTheWrite) {
  const fs::path path = testsupport::FreshFolder("noroom") / "menus.exe";
  Bytes file = ReadAll(testsupport::Fixture("x64", "menus.exe"));  // debug sections follow the resources
  auto image = PeImage::FromBytes(file);
  const auto& h = image->headers();
  // Section headers are 40 bytes each. With a table at 0x188 and 18 sections it ends at 0x458; if
  // the first section's data began at 0x600, the 424 bytes between would take ten more headers.
  // Filling that gap with non-zero bytes marks it as used.
  const std::uint64_t tableEnd = h.sectionTableOffset + 40 * h.sections.size();
  std::fill(file.begin() + tableEnd, file.begin() + h.sections.front().pointerToRawData, 0xCC);
  WriteAll(path, file);
  // The commit itself succeeds, as nothing is laid out yet; the lack of room shows only when the
  // flush builds the file.
  Change(path, {"10", "Big", 7}, Pattern(9000, 2));
  EXPECT_FALSE(FlushUpdates(path.string()));
  EXPECT_EQ(GetLastError(), kErrorNotSupported);
  EXPECT_NE(LastResourceUpdateFailure().find("no room"), std::string::npos) << LastResourceUpdateFailure();
  // A failed flush must leave the file on disk exactly as it was.
  EXPECT_EQ(ReadAll(path), file);
  DiscardUpdates(path.string());
}

TEST(UpdaterFailures, CertificateTableIsRemovedAndOverlayBeforeItKept) {
  const fs::path path = testsupport::FreshFolder("certificate") / "signed.dll";
  Bytes file = ReadAll(Variants::Get().Path({"reloc", "x64"}));
  const Bytes overlay = Pattern(64, 5);
  file.insert(file.end(), overlay.begin(), overlay.end());
  // The security entry is the one data directory that holds a file offset instead of a memory
  // address, so the file size before the append is the right value for it.
  const std::uint32_t certificateAt = static_cast<std::uint32_t>(file.size());
  const Bytes certificate = Pattern(256, 77);
  file.insert(file.end(), certificate.begin(), certificate.end());
  auto image = PeImage::FromBytes(file);
  // The security entry has index 4, at 8 bytes per entry; its size field follows 4 bytes later.
  Put32(file, image->headers().dataDirectoryOffset + 4 * 8, certificateAt);
  Put32(file, image->headers().dataDirectoryOffset + 4 * 8 + 4, 256);
  WriteAll(path, file);

  Change(path, {"EXTRA", "10", kEnglish}, Pattern(10, 1));
  auto result = Open(path);
  const Bytes after = ReadAll(path);
  // The 10 new bytes fit into the room the resource section already has, so the file shrinks by
  // exactly the 256 bytes of the certificate, and the overlay becomes the end of the file.
  EXPECT_EQ(after.size(), file.size() - certificate.size());
  EXPECT_TRUE(std::equal(after.end() - 64, after.end(), overlay.begin()));
  const auto security = result->headers().directory(PeDirectory::Security);
  EXPECT_EQ(security->virtualAddress, 0u);
  EXPECT_EQ(security->size, 0u);
}

// --- Committed state and the file services ----------------------------------

TEST(UpdaterCache, FileServicesSeeTheCommittedStateAndDiscardDropsIt) {
  const fs::path folder = testsupport::FreshFolder("cache");
  const fs::path path = folder / "menus.exe";
  fs::copy_file(testsupport::Fixture("x86", "menus.exe"), path);
  const Bytes original = ReadAll(path);

  // A discarded update changes nothing, even after a flush.
  ResourceUpdateHandle h = BeginUpdateResource(path.string(), true);
  ASSERT_TRUE(h);
  ASSERT_TRUE(EndUpdateResource(h, true));
  ASSERT_TRUE(FlushUpdates(path.string()));
  EXPECT_EQ(ReadAll(path), original);

  // A commit stays in memory until a file service needs the file.
  Change(path, {"6", "1", kEnglish}, Pattern(30, 4));
  EXPECT_EQ(ReadAll(path), original);
  // Reading through the file service writes the pending commit first, so its result and the file
  // on disk now agree, and both differ from the original.
  const auto read = ReadWholeFile(path.string());
  ASSERT_TRUE(read);
  EXPECT_NE(*read, original);
  EXPECT_EQ(*read, ReadAll(path));

  Change(path, {"6", "2", kEnglish}, Pattern(30, 5));
  ASSERT_TRUE(CopyFile(path.string(), (folder / "copy.exe").string(), false));
  // Opened without the flushing helper, so the new resource can be there only because CopyFile
  // flushed its source. The check after the move works the same way.
  EXPECT_EQ(ResourcesOf(*PeImage::Open((folder / "copy.exe").string())).count({"6", "2", kEnglish}), 1u);

  Change(path, {"6", "3", kEnglish}, Pattern(30, 6));
  ASSERT_TRUE(MoveFileReplace(path.string(), (folder / "moved.exe").string()));
  EXPECT_EQ(ResourcesOf(*PeImage::Open((folder / "moved.exe").string())).count({"6", "3", kEnglish}), 1u);

  // A deleted file's pending state is gone: a new file under the name
  // does not receive it.
  fs::copy_file(testsupport::Fixture("x86", "menus.exe"), path);
  Change(path, {"6", "4", kEnglish}, Pattern(30, 7));
  ASSERT_TRUE(DeleteFile(path.string()));
  fs::copy_file(testsupport::Fixture("x86", "menus.exe"), path);
  ASSERT_TRUE(FlushAllUpdates());
  EXPECT_EQ(ReadAll(path), original);
}

// A working copy moved into place is written over in place (same inode),
// cut when it shrinks, and ends up byte for byte as a replaced file would;
// one with an update still open is replaced as before.
TEST(UpdaterCache, ScratchMoveWritesInPlaceWithTheSameResult) {
  const fs::path folder = testsupport::FreshFolder("scratch_move");
  const fs::path fixture = testsupport::Fixture("x64", "strings_two_languages.dll");
  // The inode tells the two ways of writing apart: a file written over in place keeps it, a newly
  // created replacement has another.
  auto inode = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_ino;
  };
  struct Step {
    const char* what;
    Bytes data;  // the resource's new data; empty removes it again
  };
  // Grows the file by a resource of several pages, then shrinks it again.
  const Step steps[] = {{"grown", Pattern(40000, 9)}, {"shrunk", {}}};
  const fs::path scratch = folder / "scratch.dll";
  const fs::path plain = folder / "plain.dll";
  fs::copy_file(fixture, scratch);
  fs::copy_file(fixture, plain);
  // Both files get the same changes but are moved in different ways, so the plain one serves as
  // the reference for the scratch one. The second step starts from the grown files of the first.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Change(scratch, {"6", "77", kEnglish}, step.data);
    Change(plain, {"6", "77", kEnglish}, step.data);
    // Taken after the change, which is still only in memory, so this is the inode of the file not
    // yet written.
    const auto before = inode(scratch);
    const auto plainBefore = inode(plain);
    ASSERT_TRUE(MoveFileReplace(scratch.string(), (folder / "a.dll").string(), MoveSource::Scratch))
        << LastResourceUpdateFailure();
    ASSERT_TRUE(MoveFileReplace(plain.string(), (folder / "b.dll").string())) << LastResourceUpdateFailure();
    EXPECT_EQ(inode(folder / "a.dll"), before);
    EXPECT_NE(inode(folder / "b.dll"), plainBefore);
    EXPECT_EQ(ReadAll(folder / "a.dll"), ReadAll(folder / "b.dll"));
    EXPECT_EQ(ResourcesOf(*Open(folder / "a.dll")).count({"6", "77", kEnglish}), step.data.empty() ? 0u : 1u);
    // Puts the files back under their old names with a plain rename, which the updater does not
    // take part in. That works because the moves above have written everything out.
    fs::rename(folder / "a.dll", scratch);
    fs::rename(folder / "b.dll", plain);
  }

  Change(scratch, {"6", "78", kEnglish}, Pattern(100, 3));
  // Held open across the move. The earlier commit must still reach the target, but the file may no
  // longer be written over in place.
  ResourceUpdateHandle open = BeginUpdateResource(scratch.string(), false);
  ASSERT_TRUE(open);
  const auto before = inode(scratch);
  ASSERT_TRUE(MoveFileReplace(scratch.string(), (folder / "a.dll").string(), MoveSource::Scratch));
  EXPECT_NE(inode(folder / "a.dll"), before);
  EXPECT_EQ(ResourcesOf(*Open(folder / "a.dll")).count({"6", "78", kEnglish}), 1u);
  // Ends the open update without committing it, so that neither the handle nor a change outlives
  // the test.
  ASSERT_TRUE(EndUpdateResource(open, true));
}

// A write in place that fails (here at a file size limit, as on a full
// disk) fails the move: the target stays as it was, and the state that
// could not be written is not written later either.
TEST(UpdaterCache, AFailedWriteInPlaceFailsTheMoveAndLeavesTheTarget) {
  const fs::path folder = testsupport::FreshFolder("scratch_move_failure");
  const fs::path scratch = folder / "scratch.dll";
  const fs::path target = folder / "target.dll";
  fs::copy_file(testsupport::Fixture("x64", "strings_two_languages.dll"), scratch);
  fs::copy_file(testsupport::Fixture("x64", "strings_two_languages.dll"), target);
  const Bytes targetBefore = ReadAll(target);
  Change(scratch, {"6", "77", kEnglish}, Pattern(200000, 9));  // grows the file past the limit below

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error that the code under test can report.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // The limit leaves one page more than the present size, far less than the 200000 new bytes need.
  // Only the soft limit is lowered, so the process may raise it again without privileges.
  limited.rlim_cur = fs::file_size(scratch) + 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool moved = MoveFileReplace(scratch.string(), target.string(), MoveSource::Scratch);
  // Restored before any check runs, since the limit applies to the whole process and would also
  // hit files written by the test framework or by later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(moved);
  EXPECT_NE(GetLastError(), kErrorSuccess);
  EXPECT_EQ(ReadAll(target), targetBefore);
  // The failed write may have changed the scratch file's size, so it is compared with its state
  // right after the failure, not with its original size.
  const auto partial = fs::file_size(scratch);
  EXPECT_TRUE(FlushAllUpdates());
  EXPECT_EQ(fs::file_size(scratch), partial) << "nothing is written again";
}

TEST(UpdaterCache, ManyCyclesWriteTheFileOnce) {
  const fs::path path = testsupport::FreshFolder("cycles") / "strings.dll";
  fs::copy_file(testsupport::Fixture("x64", "strings_two_languages.dll"), path);
  const auto resources = ResourcesOf(*PeImage::Open(path.string()));
  struct stat before {};
  ::stat(path.c_str(), &before);
  // Every resource costs two commits a round, so a file with three would see 300. The unchanged
  // inode afterwards shows that none of them replaced the file on disk.
  for (int round = 0; round < 50; ++round) {
    for (const auto& [key, data] : resources) {
      Change(path, key, {});
      Change(path, key, data);
    }
  }
  struct stat during {};
  ::stat(path.c_str(), &during);
  EXPECT_EQ(during.st_ino, before.st_ino) << "written before the flush";
  EXPECT_EQ(ResourcesOf(*Open(path)), resources);
}

// The checksum as the image format defines it, word by word, folding the
// carry after each word.
std::uint32_t ReferenceChecksum(const std::vector<std::uint8_t>& file, std::uint64_t checkSumOffset) {
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < file.size(); i += 2) {
    // Leaves out the two words of the checksum field itself. As i is always even, an odd offset
    // matches no word and leaves nothing out.
    if (i == checkSumOffset || i == checkSumOffset + 2) continue;
    // In a file of odd size the last byte counts as a word whose high byte is zero.
    sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
    // Keeps the sum within 16 bits after each word: even 0xFFFF + 0xFFFF = 0x1FFFE folds to
    // 0xFFFF.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

TEST(UpdaterChecksum, AgreesWithTheWordByWordDefinition) {
  // A fixed seed makes the random bytes the same in every run, so a failure can be repeated.
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  // The sizes 88 to 92 step across a field at offset 88: at 88 it lies wholly behind the end, at
  // 90 half of it is inside, at 92 all of it. The others cover empty, tiny, odd and large files.
  for (std::size_t size : {0, 1, 2, 3, 88, 89, 90, 91, 92, 4097, 65536, 300001}) {
    for (int fill = 0; fill < 3; ++fill) {
      // Random bytes, all 0xFF (the most carries) and all zero.
      std::vector<std::uint8_t> file(size);
      // Takes the generator's top byte, because the low bits of such a generator repeat after
      // short periods.
      for (std::uint8_t& b : file) b = fill == 0 ? static_cast<std::uint8_t>(next() >> 24) : fill == 1 ? 0xFF : 0;
      // Besides the fixed places, the field is put at the very end and just before it, where it
      // reaches past the last byte. The conditions keep the unsigned subtraction from wrapping for
      // tiny sizes.
      for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{88}, std::uint64_t{89}, std::uint64_t{size},
                                   std::uint64_t{size > 2 ? size - 2 : 0}, std::uint64_t{size > 3 ? size - 3 : 0}}) {
        EXPECT_EQ(PeLayoutWriter::Checksum(file, offset), ReferenceChecksum(file, offset))
            << "size " << size << ", fill " << fill << ", field at " << offset;
      }
    }
  }
}

}  // namespace
