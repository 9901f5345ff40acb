// The scanner component over compiled fixtures: its answers, rejections and
// error information, and the temporary copy of its update test, which must
// be its own and must never be left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <set>

#include "frame/ComObject.h"
#include "frame/Components.h"
#include "frame/FilterInterfaces.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/PeImage.h"
#include "platform/ResourceUpdateFile.h"
#include "scanner/CSnifferCopy.h"
#include "scanner/Win32BinaryScanner.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace frame;
namespace fs = std::filesystem;

constexpr std::uint16_t kEnglishUs = 0x0409;
constexpr std::uint16_t kEnglishUk = 0x0809;

const std::string kFormat = "The selected file appears to be of an invalid or unsupported format\n";
const std::string kLoadMessage = kFormat + "(Failed to load one or more resource(s)).";
const std::string kCodePageMessage = kFormat + "(The file contains resources with more than one language).";
const std::string kDuplicateMessage = kFormat + "(The file contains resources with duplicate resource id).";

struct ScanResult {
  HRESULT initialize = E_FAIL;
  HRESULT scan = E_FAIL;
  VARIANT_BOOL translatable = 7;  // neither answer, so that a missed write shows
  std::optional<platform::ErrorInfo> error;
};

// A scanner whose update test waits `wait` instead of a second.
ComPtr<IFileScanner> NewScanner(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
  ComPtr<IFileScanner> scanner;
  EXPECT_EQ(MakeObject<scanner::Win32BinaryScanner>(wait)->QueryInterface(IFileScanner::kIid, scanner.PutVoid()),
            S_OK);
  return scanner;
}

// Scans on the calling thread, which alone uses the scanner.
ScanResult ScanWith(IFileScanner& scanner, const fs::path& file) {
  ScanResult result;
  platform::ClearThreadErrorInfo();
  result.initialize = scanner.Initialize(file.u16string(), 0, 1252, 0);
  result.scan = scanner.Scan(&result.translatable);
  result.error = platform::TakeThreadErrorInfo();
  return result;
}

ScanResult Scan(const fs::path& file, std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
  ComPtr<IFileScanner> scanner = NewScanner(wait);
  return ScanWith(*scanner.Get(), file);
}

// A fixture copied alone into a fresh folder, as the scan writes beside it.
fs::path Place(const std::string& arch, const std::string& fixture, const std::string& name = "") {
  fs::path folder = testsupport::FreshFolder("scan-" + arch + "-" + fixture);
  fs::path file = folder / (name.empty() ? fixture : name);
  fs::copy_file(testsupport::Fixture(arch, fixture), file);
  return file;
}

std::set<std::string> FolderContent(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fixture with its resource directory entry cleared: an image without
// resources (the resource compiler refuses to make one).
fs::path PlaceWithoutResources(const std::string& arch) {
  fs::path file = Place(arch, "dialogs.exe", "bare.exe");
  std::unique_ptr<platform::PeImage> image = platform::PeImage::Open(file.string());
  EXPECT_TRUE(image);
  std::vector<std::uint8_t> bytes = ReadBytes(file);
  const std::uint64_t entry = image->headers().dataDirectoryOffset + 2 * platform::PeHeaders::kDataDirectorySize;
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(entry), platform::PeHeaders::kDataDirectorySize, 0);
  image.reset();
  WriteBytes(file, bytes);
  return file;
}

// A fixture with dialog 101 in English (United States) given a twin in
// English (United Kingdom), which shares its code page.
fs::path PlaceWithDuplicateDialog(const std::string& arch) {
  fs::path file = Place(arch, "scanner_shared_code_page.exe", "twins.exe");
  std::vector<std::uint8_t> dialog;
  {
    std::unique_ptr<platform::PeImage> image = platform::PeImage::Open(file.string());
    EXPECT_TRUE(image);
    std::optional<platform::ResourceHandle> found = image->Find(5, 101, kEnglishUs);
    EXPECT_TRUE(found);
    if (found) dialog.assign(image->Data(*found).begin(), image->Data(*found).end());
  }
  std::string failure;
  std::unique_ptr<platform::ResourceUpdateFile> update = platform::ResourceUpdateFile::Open(file.string(), failure);
  EXPECT_TRUE(update) << failure;
  if (update) {
    EXPECT_TRUE(update->Update(5, 101, kEnglishUk, dialog));
    EXPECT_TRUE(update->Commit());
  }
  return file;
}

struct Case {
  const char* name;
  HRESULT status;
  bool translatable;
  std::string message;  // the error description; empty when none is expected
};

TEST(ScannerTest, AnswersAndRejectionsOfTheFixtures) {
  for (const char* arch : {"x86", "x64"}) {
    std::vector<std::pair<Case, fs::path>> cases = {
        {{"single language", S_OK, true, ""}, Place(arch, "dialogs.exe")},
        {{"single language dll", S_OK, true, ""}, Place(arch, "menus.dll")},
        {{"no resources", S_OK, false, ""}, PlaceWithoutResources(arch)},
        {{"icons and manifest", S_OK, false, ""}, Place(arch, "scanner_icons_manifest.exe")},
        {{"two languages, one code page", S_OK, true, ""}, Place(arch, "scanner_shared_code_page.exe")},
        {{"two code pages", E_FAIL, false, kCodePageMessage}, Place(arch, "scanner_two_code_pages.dll")},
        {{"one dialog id in two languages", E_FAIL, false, kDuplicateMessage}, PlaceWithDuplicateDialog(arch)},
        {{"dialog init data only", S_OK, true, ""}, Place(arch, "scanner_dlginit_only.exe")},
        {{"missing file", E_ACCESSDENIED, false, "File not found"},
         testsupport::FreshFolder("scan-missing") / "absent.exe"},
        {{"not a binary", E_FAIL, false, kLoadMessage}, testsupport::FreshFolder("scan-text") / "notes.exe"},
    };
    std::ofstream(cases.back().second) << "Just some notes, no image.\n";

    for (const auto& [c, file] : cases) {
      SCOPED_TRACE(std::string(arch) + ": " + c.name);
      ScanResult r = Scan(file);
      EXPECT_EQ(r.initialize, S_OK);
      EXPECT_EQ(r.scan, c.status);
      EXPECT_EQ(r.translatable, ToVariantBool(c.translatable));
      if (c.message.empty()) {
        EXPECT_FALSE(r.error);
      } else {
        ASSERT_TRUE(r.error);
        EXPECT_EQ(platform::CodePages::ToUtf8(r.error->description), c.message);
        EXPECT_EQ(platform::CodePages::ToUtf8(r.error->source), kProgIdScanner);
        EXPECT_EQ(r.error->interfaceId, IFileScanner::kIid);
      }
      // The temporary copy is gone, whatever the outcome.
      if (fs::exists(file)) {
        EXPECT_EQ(FolderContent(file.parent_path()), std::set{file.filename().string()});
      }
    }
  }
}

TEST(ScannerTest, TheCopyNameCutsTheExtensionButNeverLeavesTheFolder) {
  const struct {
    const char* source;
    int number;
    const char* copy;
  } cases[] = {
      {"a/b/app.dll", 0, "a/b/app_Sniffer.exe"},
      {"a/b/app.exe", 2, "a/b/app_Sniffer.2.exe"},
      {"app.ocx", 0, "app_Sniffer.exe"},
      {"a/b/xy", 0, "a/b/_Sniffer.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(scanner::CSnifferCopy::NameFor(c.source, c.number), c.copy) << c.source;
}

// Scans of "app.exe" and "app.dll" in one folder, and of one file twice, all
// at once (as the program scans many files): each must have its own copy,
// or one scan overwrites or deletes the copy another is measuring. The wait
// of each update test keeps the copies side by side.
TEST(ScannerTest, ConcurrentScansNeverShareACopy) {
  fs::path exe = Place("x64", "dialogs.exe", "app.exe");
  fs::path dll = exe.parent_path() / "app.dll";
  fs::copy_file(testsupport::Fixture("x86", "dialogs.dll"), dll);
  std::vector<std::future<ScanResult>> runs;
  for (const fs::path& file : {exe, dll, exe, dll})
    runs.push_back(std::async(std::launch::async, Scan, file, std::chrono::milliseconds(200)));
  for (auto& run : runs) {
    ScanResult r = run.get();
    EXPECT_EQ(r.scan, S_OK) << (r.error ? platform::CodePages::ToUtf8(r.error->description) : "");
    EXPECT_EQ(r.translatable, VARIANT_TRUE);
  }
  EXPECT_EQ(FolderContent(exe.parent_path()), (std::set<std::string>{"app.dll", "app.exe"}));
}

TEST(ScannerTest, AFileThatHasTheCopysNameIsLeftAlone) {
  fs::path file = Place("x64", "menus.exe", "app.exe");
  const fs::path users = file.parent_path() / "app_Sniffer.exe";
  std::ofstream(users) << "the user's own file";
  ScanResult r = Scan(file);
  EXPECT_EQ(r.scan, S_OK);
  EXPECT_EQ(r.translatable, VARIANT_TRUE);
  std::ifstream in(users);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file");
  EXPECT_EQ(FolderContent(file.parent_path()), (std::set<std::string>{"app.exe", "app_Sniffer.exe"}));
}

TEST(ScannerTest, AReadOnlyFileIsScannedAndItsReadOnlyCopyRemoved) {
  fs::path file = Place("x86", "dialogs.exe");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ScanResult r = Scan(file);
  EXPECT_EQ(r.scan, S_OK);
  EXPECT_EQ(r.translatable, VARIANT_TRUE);
  EXPECT_EQ(FolderContent(file.parent_path()), std::set<std::string>{"dialogs.exe"});
}

// A folder that takes no new files: without write permission, or, as root
// (whom permission bits do not stop), with the immutable attribute.
class LockedFolder {
 public:
  explicit LockedFolder(fs::path folder) : folder_(std::move(folder)) {
    if (geteuid() == 0) {
      locked_ = testsupport::RunCommand("chattr +i " + testsupport::ShellQuote(folder_.string())).status == 0;
      immutable_ = locked_;
    } else {
      locked_ = ::chmod(folder_.c_str(), 0555) == 0;
    }
  }
  ~LockedFolder() {
    if (immutable_)
      testsupport::RunCommand("chattr -i " + testsupport::ShellQuote(folder_.string()));
    else if (locked_)
      ::chmod(folder_.c_str(), 0755);
  }
  bool Locked() const { return locked_; }

 private:
  fs::path folder_;
  bool locked_ = false;
  bool immutable_ = false;
};

// The temporary copy goes into a private folder of its own: a file in a
// folder that takes no new files is scanned all the same, and nothing is
// ever left beside it.
TEST(ScannerTest, AFileInAFolderThatTakesNoNewFilesIsScanned) {
  fs::path file = Place("x64", "dialogs.exe");
  LockedFolder lock(file.parent_path());
  if (!lock.Locked()) GTEST_SKIP() << "the folder cannot be made to refuse new files here";
  ScanResult r = Scan(file);
  EXPECT_EQ(r.scan, S_OK) << (r.error ? platform::CodePages::ToUtf8(r.error->description) : "");
  EXPECT_EQ(r.translatable, VARIANT_TRUE);
  EXPECT_EQ(FolderContent(file.parent_path()), std::set<std::string>{"dialogs.exe"});
}

// The object keeps no trace of an earlier file: a second scan neither skips
// the update test nor meets the first scan's identifiers as duplicates.
TEST(ScannerTest, OneObjectScansASecondFileOnItsOwnMerits) {
  ComPtr<IFileScanner> scanner = NewScanner();
  fs::path english = Place("x64", "dialogs.exe");
  fs::path second = Place("x64", "scanner_shared_code_page.exe");
  for (const fs::path& file : {english, english, second}) {
    ScanResult r = ScanWith(*scanner.Get(), file);
    EXPECT_EQ(r.scan, S_OK) << file << (r.error ? platform::CodePages::ToUtf8(r.error->description) : "");
    EXPECT_EQ(r.translatable, VARIANT_TRUE);
  }
}

}  // namespace
