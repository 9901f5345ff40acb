// Tests of the resource updater: a matrix of PE layouts (built with the
// MinGW and LLVM linkers from the fixtures' compiled resources, and patched
// here where no linker makes them) × resource changes, each result checked
// with our reader and llvm-readobj; the same-size round trip on MinGW,
// LLVM and wine binaries; failures and their last-error codes; and the
// update object, which writes its file once, at the commit.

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
#include "platform/ResourceTable.h"
#include "platform/ResourceUpdateFile.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using Bytes = std::vector<std::uint8_t>;
using Key = std::tuple<std::string, std::string, std::uint16_t>;
using Resources = std::map<Key, Bytes>;

constexpr std::uint16_t kEnglish = 1033;
constexpr std::size_t kOverlaySize = 1000;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
std::uint32_t Get32(const Bytes& b, std::uint64_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void Put32(Bytes& b, std::uint64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

std::unique_ptr<PeImage> Open(const fs::path& path) {
  auto image = PeImage::Open(path.string());
  EXPECT_TRUE(image) << path;
  return image;
}

Resources ResourcesOf(const PeImage& image) {
  Resources out;
  for (const auto& r : image.AllResources()) {
    const auto data = image.bytes().subspan(r.fileOffset, r.size);
    out[{r.type.toString(), r.name.toString(), r.language}] = Bytes(data.begin(), data.end());
  }
  return out;
}

ResourceId IdOf(const std::string& text) {
  const bool number = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  return number ? ResourceId(static_cast<std::uint16_t>(std::stoi(text))) : ResourceId::FromUtf8(text);
}

// The update of one file as a conversion makes it: opened once, every
// change, written once by Commit.
class Update {
 public:
  explicit Update(const fs::path& path) {
    std::string failure;
    file_ = ResourceUpdateFile::Open(path.string(), failure);
    EXPECT_TRUE(file_) << failure;
  }
  void Change(const Key& key, const Bytes& data) {
    ASSERT_TRUE(file_);
    ASSERT_TRUE(file_->Update(IdOf(std::get<0>(key)), IdOf(std::get<1>(key)), std::get<2>(key), data))
        << file_->LastFailure();
  }
  void Commit() {
    ASSERT_TRUE(file_);
    ASSERT_TRUE(file_->Commit()) << file_->LastFailure();
  }
  ResourceUpdateFile& operator*() { return *file_; }

 private:
  std::unique_ptr<ResourceUpdateFile> file_;
};

bool HaveTool(const std::string& tool) {
  return testsupport::RunCommand("command -v " + testsupport::ShellQuote(tool) + " >/dev/null").status == 0;
}

// --- Layout variants ---------------------------------------------------------

const PeSectionHeader* ResourceSection(const PeImage& image) {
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
  auto image = PeImage::FromBytes(file);
  const PeSectionHeader& s = *ResourceSection(*image);
  const auto& h = image->headers();
  const std::uint32_t shift = 0x40;
  const std::uint32_t used = h.directory(PeDirectory::Resource)->size;
  EXPECT_LE(used + shift, s.sizeOfRawData);
  std::copy_backward(file.begin() + s.pointerToRawData, file.begin() + s.pointerToRawData + used,
                     file.begin() + s.pointerToRawData + used + shift);
  std::fill(file.begin() + s.pointerToRawData, file.begin() + s.pointerToRawData + shift, 0xA5);
  for (const auto& leaf : image->resources().leaves()) {
    Put32(file, leaf.dataEntryOffset + shift, leaf.dataRva + shift);
  }
  const std::uint64_t dd = h.dataDirectoryOffset + 2 * 8;
  Put32(file, dd, Get32(file, dd) + shift);
  Put32(file, s.headerOffset + 8, s.virtualSize + shift);
  return file;
}

// Gives the resource section a raw size that is no multiple of the file
// alignment (the bytes behind it stay in the file as a gap or are cut).
Bytes UnalignRawSize(Bytes file) {
  auto image = PeImage::FromBytes(file);
  const PeSectionHeader& s = *ResourceSection(*image);
  const std::uint32_t raw = (s.virtualSize + 15) / 16 * 16 + 8;
  EXPECT_LT(raw, s.sizeOfRawData);
  Put32(file, s.headerOffset + 16, raw);
  if (s.pointerToRawData + s.sizeOfRawData == file.size()) file.resize(s.pointerToRawData + raw);
  return file;
}

Bytes WithOverlayAndChecksum(Bytes file) {
  const Bytes overlay = Pattern(kOverlaySize, 3);
  file.insert(file.end(), overlay.begin(), overlay.end());
  auto image = PeImage::FromBytes(file);
  Put32(file, image->headers().checkSumOffset, 1);  // "set": the update must recompute it
  return file;
}

struct Variant {
  std::string name;
  std::string arch;
};

class Variants {
 public:
  static Variants& Get() {
    static Variants v;
    return v;
  }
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
      const auto r = testsupport::RunCommand("lld-link /dll /noentry /nodefaultlib /safeseh:no /machine:" + v.arch +
                                             " /out:" + q(folder_ / (v.arch + "-lld.dll")) + " " + q(res));
      EXPECT_EQ(r.status, 0) << r.err;
      Bytes file = ReadAll(folder_ / (v.arch + "-lld.dll"));
      WriteAll(out, v.name == "offset" ? ShiftTreeIntoSection(file) : file);
    } else if (v.name == "reloc" || v.name == "unaligned" || v.name == "overlay") {
      link("-s -shared", q(res), out);
      if (v.name == "unaligned") WriteAll(out, UnalignRawSize(ReadAll(out)));
      if (v.name == "overlay") WriteAll(out, WithOverlayAndChecksum(ReadAll(out)));
    } else if (v.name == "debug") {
      link("-g", q(res), out);
    } else if (v.name == "nores") {
      link("-s", "", out);
    }
    return out;
  }

 private:
  Variants() : folder_(testsupport::FreshFolder("updater-variants")), stub_(folder_ / "stub.c") {
    std::ofstream(stub_) << "int main(void) { return 0; }\n";
  }
  fs::path folder_;
  fs::path stub_;
};

// --- The layout matrix ---------------------------------------------------------

enum class Operation { NoChange, RemoveAll, AddOne, AddTwoPages };

struct MatrixCase {
  Variant variant;
  Operation operation;
};

std::string CaseName(const testing::TestParamInfo<MatrixCase>& info) {
  static const char* const names[] = {"NoChange", "RemoveAll", "AddOne", "AddTwoPages"};
  return info.param.variant.arch + "_" + info.param.variant.name + "_" + names[static_cast<int>(info.param.operation)];
}

class LayoutMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(LayoutMatrix, ResultLoadsWithExactlyTheExpectedResourcesAndKeepsTheRest) {
  if (!HaveTool("lld-link") || !HaveTool("llvm-readobj")) GTEST_SKIP() << "needs lld-link and llvm-readobj";
  const auto& [variant, operation] = GetParam();
  const fs::path source = Variants::Get().Path(variant);
  const fs::path path = testsupport::FreshFolder("matrix") / "target.bin";
  fs::copy_file(source, path);
  const Bytes before = ReadAll(path);
  auto original = PeImage::FromBytes(before);
  ASSERT_TRUE(original);
  ASSERT_TRUE(original->damage().empty());
  Resources expected = ResourcesOf(*original);

  Update update(path);
  switch (operation) {
    case Operation::NoChange:
      for (const auto& [key, data] : ResourcesOf(*original)) {
        update.Change(key, {});
        update.Change(key, data);
      }
      break;
    case Operation::RemoveAll:
      for (const auto& [key, data] : ResourcesOf(*original)) update.Change(key, {});
      expected.clear();
      break;
    case Operation::AddOne:
      expected[{"EXTRA", "10", kEnglish}] = Pattern(100, 1);
      update.Change({"EXTRA", "10", kEnglish}, Pattern(100, 1));
      break;
    case Operation::AddTwoPages:
      expected[{"10", "Big", 7}] = Pattern(9000, 2);
      update.Change({"10", "Big", 7}, Pattern(9000, 2));
      break;
  }
  update.Commit();
  auto result = Open(path);
  ASSERT_TRUE(result);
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
    EXPECT_NE(dump.out.find("Total Number of Resources: " + std::to_string(expected.size())), std::string::npos)
        << dump.out;
  }
  if (variant.name == "debug") {
    EXPECT_NE(dump.out.find("Name: .debug_info"), std::string::npos) << "long section names lost";
  }

  // Every section keeps its place and bytes, except the resources' own and
  // relocations that had to move behind them (same bytes elsewhere).
  const PeSectionHeader* oldResources = ResourceSection(*original);
  for (const auto& s : original->headers().sections) {
    const auto same = std::find_if(result->headers().sections.begin(), result->headers().sections.end(),
                                   [&](const PeSectionHeader& n) { return n.headerOffset == s.headerOffset; });
    ASSERT_NE(same, result->headers().sections.end());
    const auto oldBytes = original->bytes().subspan(s.pointerToRawData, s.sizeOfRawData);
    const auto newBytes = result->bytes().subspan(same->pointerToRawData, same->sizeOfRawData);
    if (&s == oldResources) {
      EXPECT_EQ(same->virtualAddress, s.virtualAddress);
      EXPECT_EQ(same->pointerToRawData, s.pointerToRawData);
      continue;
    }
    EXPECT_TRUE(std::equal(oldBytes.begin(), oldBytes.end(), newBytes.begin(), newBytes.end())) << s.name;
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
    const auto kept = result->bytes().subspan(oldResources->pointerToRawData, 0x40);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](std::uint8_t b) { return b == 0xA5; }));
  }
  if (variant.name == "overlay") {
    ASSERT_GE(after.size(), kOverlaySize);
    EXPECT_TRUE(std::equal(after.end() - kOverlaySize, after.end(), Pattern(kOverlaySize, 3).begin()));
    EXPECT_EQ(result->headers().checkSum, PeLayoutWriter::Checksum(after, result->headers().checkSumOffset));
  }
}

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
  {
    Update update(path);
    for (const auto& [key, data] : resources) update.Change(key, {});
    for (const auto& [key, data] : resources) update.Change(key, data);
    update.Commit();
  }
  Bytes after = ReadAll(path);
  ASSERT_EQ(after.size(), before.size()) << source;
  auto result = PeImage::FromBytes(after);
  EXPECT_EQ(ResourcesOf(*result), resources);
  if (sameBytes) {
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

TEST(UpdaterRoundTrip, LlvmLinkedKeepsSize) {
  if (!HaveTool("lld-link")) GTEST_SKIP() << "needs lld-link";
  for (const char* arch : {"x86", "x64"}) ExpectRoundTrip(Variants::Get().Path({"last", arch}), false);
}

TEST(UpdaterRoundTrip, WineDllsKeepSizeAndBytes) {
  const fs::path wine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
  if (!fs::exists(wine)) GTEST_SKIP() << "wine64 DLLs not installed";
  for (const char* name : {"notepad.exe", "comctl32.dll", "user32.dll", "shell32.dll"}) {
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
  std::string failure;
  for (const auto& c : opens) {
    SetLastError(kErrorSuccess);
    EXPECT_EQ(ResourceUpdateFile::Open(c.path.string(), failure), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.code) << c.path;
  }
  // The read-only state counts for root as well.
  EXPECT_EQ(ResourceUpdateFile::Open(readOnly.string(), failure), nullptr);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);

  const fs::path path = folder / "menus.exe";
  fs::copy_file(testsupport::Fixture("x64", "menus.exe"), path);
  const Bytes original = ReadAll(path);
  Update update(path);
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
    EXPECT_FALSE((*update).Update(c.type, c.name, c.language, {}));
    EXPECT_EQ(GetLastError(), c.code) << c.type.toString() << "/" << c.name.toString();
  }
  // Removed once: a second removal misses, the name having gone with its
  // only language.
  EXPECT_TRUE((*update).Update(4, 100, kEnglish, {}));
  EXPECT_FALSE((*update).Update(4, 100, kEnglish, {}));
  EXPECT_EQ(GetLastError(), kErrorResourceNameNotFound);
  EXPECT_EQ(ReadAll(path), original) << "nothing is written before the commit";
}

TEST(UpdaterFailures, DamagedResourceTreeIsRefused) {
  const fs::path path = testsupport::FreshFolder("damaged") / "menus.exe";
  Bytes file = ReadAll(testsupport::Fixture("x64", "menus.exe"));
  auto image = PeImage::FromBytes(file);
  // The first data entry's data now lies far outside the file.
  Put32(file, image->resources().leaves().front().dataEntryOffset, 0x7FFFFFF0);
  WriteAll(path, file);
  ASSERT_FALSE(PeImage::FromBytes(file)->damage().empty());

  std::string failure;
  EXPECT_EQ(ResourceUpdateFile::Open(path.string(), failure), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidData);
  EXPECT_NE(failure.find("damaged"), std::string::npos) << failure;
}

TEST(UpdaterFailures, NoRoomForANewSectionHeaderFailsTheWrite) {
  const fs::path path = testsupport::FreshFolder("noroom") / "menus.exe";
  Bytes file = ReadAll(testsupport::Fixture("x64", "menus.exe"));  // debug sections follow the resources
  auto image = PeImage::FromBytes(file);
  const auto& h = image->headers();
  const std::uint64_t tableEnd = h.sectionTableOffset + 40 * h.sections.size();
  std::fill(file.begin() + tableEnd, file.begin() + h.sections.front().pointerToRawData, 0xCC);
  WriteAll(path, file);
  Update update(path);
  update.Change({"10", "Big", 7}, Pattern(9000, 2));
  EXPECT_FALSE((*update).Commit());
  EXPECT_EQ(GetLastError(), kErrorNotSupported);
  EXPECT_NE((*update).LastFailure().find("no room"), std::string::npos) << (*update).LastFailure();
  EXPECT_EQ(ReadAll(path), file);
}

TEST(UpdaterFailures, CertificateTableIsRemovedAndOverlayBeforeItKept) {
  const fs::path path = testsupport::FreshFolder("certificate") / "signed.dll";
  Bytes file = ReadAll(Variants::Get().Path({"reloc", "x64"}));
  const Bytes overlay = Pattern(64, 5);
  file.insert(file.end(), overlay.begin(), overlay.end());
  const std::uint32_t certificateAt = static_cast<std::uint32_t>(file.size());
  const Bytes certificate = Pattern(256, 77);
  file.insert(file.end(), certificate.begin(), certificate.end());
  auto image = PeImage::FromBytes(file);
  Put32(file, image->headers().dataDirectoryOffset + 4 * 8, certificateAt);
  Put32(file, image->headers().dataDirectoryOffset + 4 * 8 + 4, 256);
  WriteAll(path, file);

  {
    Update update(path);
    update.Change({"EXTRA", "10", kEnglish}, Pattern(10, 1));
    update.Commit();
  }
  auto result = Open(path);
  const Bytes after = ReadAll(path);
  EXPECT_EQ(after.size(), file.size() - certificate.size());
  EXPECT_TRUE(std::equal(after.end() - 64, after.end(), overlay.begin()));
  const auto security = result->headers().directory(PeDirectory::Security);
  EXPECT_EQ(security->virtualAddress, 0u);
  EXPECT_EQ(security->size, 0u);
}

// --- The update object ----------------------------------------------------------

// Thousands of changes reach the disk once, at the commit, as a new file
// that takes the old one's name and permissions; dropping the object
// uncommitted writes nothing.
TEST(UpdateFile, ChangesAreWrittenOnceAtTheCommit) {
  const fs::path path = testsupport::FreshFolder("cycles") / "strings.dll";
  fs::copy_file(testsupport::Fixture("x64", "strings_two_languages.dll"), path);
  ::chmod(path.c_str(), 0640);
  const Bytes original = ReadAll(path);
  const auto resources = ResourcesOf(*PeImage::Open(path.string()));
  const auto inode = [&path] {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return std::pair(st.st_ino, st.st_mode & 07777);
  };
  const auto before = inode();
  {
    Update dropped(path);
    dropped.Change({"6", "77", kEnglish}, Pattern(300, 1));
  }
  EXPECT_EQ(ReadAll(path), original);

  Update update(path);
  for (int round = 0; round < 50; ++round) {
    for (const auto& [key, data] : resources) {
      update.Change(key, {});
      update.Change(key, data);
    }
  }
  update.Change({"6", "77", kEnglish}, Pattern(300, 1));
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(ReadAll(path), original) << "written before the commit";
  update.Commit();
  EXPECT_NE(inode().first, before.first) << "replaced, not written over";
  EXPECT_EQ(inode().second, 0640u);
  Resources expected = resources;
  expected[{"6", "77", kEnglish}] = Pattern(300, 1);
  EXPECT_EQ(ResourcesOf(*Open(path)), expected);
}

// A commit that fails midway (here at a file size limit, as on a full disk)
// leaves the file exactly as it was and no temporary file beside it.
TEST(UpdateFile, AFailedCommitLeavesTheFileAsItWas) {
  const fs::path folder = testsupport::FreshFolder("commit_failure");
  const fs::path path = folder / "strings.dll";
  fs::copy_file(testsupport::Fixture("x64", "strings_two_languages.dll"), path);
  const Bytes original = ReadAll(path);
  Update update(path);
  update.Change({"6", "77", kEnglish}, Pattern(200000, 9));  // grows the file past the limit below

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = fs::file_size(path) + 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool committed = (*update).Commit();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(committed);
  EXPECT_NE(GetLastError(), kErrorSuccess);
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The checksum as the image format defines it, word by word, folding the
// carry after each word.
std::uint32_t ReferenceChecksum(const std::vector<std::uint8_t>& file, std::uint64_t checkSumOffset) {
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < file.size(); i += 2) {
    if (i == checkSumOffset || i == checkSumOffset + 2) continue;
    sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

TEST(UpdaterChecksum, AgreesWithTheWordByWordDefinition) {
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (std::size_t size : {0, 1, 2, 3, 88, 89, 90, 91, 92, 4097, 65536, 300001}) {
    for (int fill = 0; fill < 3; ++fill) {
      // Random bytes, all 0xFF (the most carries) and all zero.
      std::vector<std::uint8_t> file(size);
      for (std::uint8_t& b : file) b = fill == 0 ? static_cast<std::uint8_t>(next() >> 24) : fill == 1 ? 0xFF : 0;
      for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{88}, std::uint64_t{89}, std::uint64_t{size},
                                   std::uint64_t{size > 2 ? size - 2 : 0}, std::uint64_t{size > 3 ? size - 3 : 0}}) {
        EXPECT_EQ(PeLayoutWriter::Checksum(file, offset), ReferenceChecksum(file, offset))
            << "size " << size << ", fill " << fill << ", field at " << offset;
      }
    }
  }
}

}  // namespace
