// Tests of the Windows file service stand-ins: copies and moves that never
// leave partial targets, the read-only state as Windows treats it, and the
// atomic whole-file write.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Every test works in a temporary folder of its own, so the full list of names in it can be
// compared to find files left behind.
class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "qv-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The stream closes at the end of the statement, so the content is complete when the next call
  // reads it. An existing file is emptied and written in place, which keeps its mode and its hard
  // links.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The mask drops the file type and keeps the permission bits: 0100750 becomes 0750. If stat
  // fails, the test is marked as failed and the mode is 0.
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  // Names in a folder, to show that no temporary file was left behind.
  static std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(FileSystemTest, CopyKeepsContentAndModeAndHonoursFailIfExists) {
  const std::string src = Path("src.exe");
  const std::string dst = Path("dst.exe");
  // The length is passed because the literal holds a NUL after "MZ", at which a plain string would
  // end. The copy must carry such bytes over like any others.
  Write(src, std::string("MZ\0\x01payload", 10));
  ::chmod(src.c_str(), 0750);

  ASSERT_TRUE(CopyFile(src, dst, true));
  EXPECT_EQ(Read(dst), Read(src));
  EXPECT_EQ(ModeOf(dst), 0750u);

  // Different content makes it visible whether the refused copy touched the target: it must still
  // read "older" afterwards.
  Write(dst, "older");
  EXPECT_FALSE(CopyFile(src, dst, true));
  EXPECT_EQ(GetLastError(), kErrorFileExists);
  EXPECT_EQ(Read(dst), "older");

  ASSERT_TRUE(CopyFile(src, dst, false));
  EXPECT_EQ(Read(dst), Read(src));
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"dst.exe", "src.exe"}));

  // A working copy, not flushed to disk, is just as whole and just as alone
  // (it takes the place of the old file by exchanging names with it): the
  // old content goes with the name, and another link to it keeps it.
  Write(dst, "older");
  // Gives the old file a second name. If the copy wrote into the existing file instead of
  // replacing it, "older.link" would show the new content too.
  ASSERT_EQ(::link(dst.c_str(), Path("older.link").c_str()), 0);
  ASSERT_TRUE(CopyFile(src, dst, false, CopyDurability::Scratch));
  EXPECT_EQ(Read(dst), Read(src));
  EXPECT_EQ(ModeOf(dst), 0750u);
  EXPECT_EQ(Read(Path("older.link")), "older");
  EXPECT_FALSE(CopyFile(src, dst, true, CopyDurability::Scratch));
  EXPECT_EQ(GetLastError(), kErrorFileExists);
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"dst.exe", "older.link", "src.exe"}));
  ::unlink(Path("older.link").c_str());

  // A file whose size the system does not know is copied whole too, and an
  // empty one stays empty.
  ASSERT_TRUE(CopyFile("/proc/self/status", Path("status"), false));
  // Files under /proc report a size of 0, so a copy that trusted the size would come out empty.
  EXPECT_NE(Read(Path("status")).find("Name:"), std::string::npos);
  Write(Path("empty"), "");
  ASSERT_TRUE(CopyFile(Path("empty"), Path("empty.copy"), false));
  EXPECT_EQ(Read(Path("empty.copy")), "");
}

TEST_F(FileSystemTest, CopyOfReadOnlySourceIsReadOnlyAndReadOnlyTargetIsKept) {
  const std::string src = Path("src.exe");
  const std::string dst = Path("dst.exe");
  Write(src, "content");
  ASSERT_TRUE(SetReadOnly(src, true));

  ASSERT_TRUE(CopyFile(src, dst, false));
  EXPECT_EQ(IsReadOnly(dst), std::optional<bool>(true));

  // Like the read-only attribute: a read-only target is not overwritten
  // until it is made writable.
  Write(src + "2", "new");
  EXPECT_FALSE(CopyFile(src + "2", dst, false));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(Read(dst), "content");
}

// Goes through a missing source, a missing target folder and a folder as source. After all three
// the test folder holds only what the test itself made, with neither a "dst" nor a temporary file.
TEST_F(FileSystemTest, FailedCopiesLeaveNothingBehind) {
  Write(Path("src"), "x");
  EXPECT_FALSE(CopyFile(Path("missing"), Path("dst"), false));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(CopyFile(Path("src"), Path("no-folder/dst"), false));
  EXPECT_NE(GetLastError(), kErrorSuccess);
  fs::create_directory(Path("folder"));
  EXPECT_FALSE(CopyFile(Path("folder"), Path("dst"), false));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"folder", "src"}));
}

TEST_F(FileSystemTest, MoveReplacesExistingTarget) {
  Write(Path("update"), "new");
  Write(Path("target"), "old");
  ASSERT_TRUE(MoveFileReplace(Path("update"), Path("target")));
  EXPECT_EQ(Read(Path("target")), "new");
  EXPECT_FALSE(PathExists(Path("update")));

  // The first move took "update" away, so the same call now finds no source.
  EXPECT_FALSE(MoveFileReplace(Path("update"), Path("target")));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);

  Write(Path("update"), "newer");
  ASSERT_TRUE(SetReadOnly(Path("target"), true));
  // The refused move must leave the source in place as well, because the retry below, after the
  // target is made writable, moves the same file.
  EXPECT_FALSE(MoveFileReplace(Path("update"), Path("target")));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(Read(Path("target")), "new");
  ASSERT_TRUE(SetReadOnly(Path("target"), false));
  ASSERT_TRUE(MoveFileReplace(Path("update"), Path("target")));
  EXPECT_EQ(Read(Path("target")), "newer");
}

// A move replaces an existing target whole, leaves no file over, refuses a
// read-only target, and a hard link to the old target keeps the old content.
TEST_F(FileSystemTest, AMoveReplacesTheTargetWhole) {
  Write(Path("update"), "new");
  Write(Path("target"), "old");
  ASSERT_EQ(::link(Path("target").c_str(), Path("kept").c_str()), 0);
  ASSERT_TRUE(MoveFileReplace(Path("update"), Path("target")));
  EXPECT_EQ(Read(Path("target")), "new");
  EXPECT_EQ(Read(Path("kept")), "old");
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"kept", "target"}));

  // A missing target is a plain rename.
  Write(Path("update"), "first");
  ASSERT_TRUE(MoveFileReplace(Path("update"), Path("fresh")));
  EXPECT_EQ(Read(Path("fresh")), "first");

  Write(Path("update"), "newer");
  ASSERT_TRUE(SetReadOnly(Path("target"), true));
  EXPECT_FALSE(MoveFileReplace(Path("update"), Path("target")));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(Read(Path("target")), "new");
  EXPECT_EQ(Read(Path("update")), "newer");
}

TEST_F(FileSystemTest, MoveAcrossFileSystemsCopiesThenDeletesSource) {
  // /dev/shm is a separate tmpfs on most Linux systems.
  std::string pattern = "/dev/shm/qv-fs-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    GTEST_SKIP() << "no /dev/shm";
  }
  const fs::path other = pattern;
  struct stat a {
  }, b{};
  ::stat(dir_.c_str(), &a);
  ::stat(other.c_str(), &b);
  // On one file system a plain rename would do, and the copy this test is about would not be
  // reached.
  if (a.st_dev == b.st_dev) {
    fs::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  const std::string src = (other / "update").string();
  Write(src, "across");
  ::chmod(src.c_str(), 0600);
  Write(Path("target"), "old");

  // The result is kept and the second folder removed before the first assertion, since a failed
  // ASSERT leaves the test at once and TearDown removes only dir_.
  const bool moved = MoveFileReplace(src, Path("target"));
  const bool srcLeft = fs::exists(src);
  fs::remove_all(other);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(srcLeft);
  EXPECT_EQ(Read(Path("target")), "across");
  // The old target was made with the default mode, so 0600 shows that the mode came along with the
  // content of the source.
  EXPECT_EQ(ModeOf(Path("target")), 0600u);
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"target"}));
}

TEST_F(FileSystemTest, DeleteRefusesFoldersReadOnlyAndMissingFiles) {
  Write(Path("file"), "x");
  ASSERT_TRUE(SetReadOnly(Path("file"), true));
  // On Linux the right to delete a file depends on its folder and not on the mode of the file, so
  // unlink alone would succeed here. DeleteFile has to check the read-only state itself.
  EXPECT_FALSE(DeleteFile(Path("file")));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_TRUE(FileExists(Path("file")));

  ASSERT_TRUE(SetReadOnly(Path("file"), false));
  EXPECT_TRUE(DeleteFile(Path("file")));
  EXPECT_FALSE(PathExists(Path("file")));

  EXPECT_FALSE(DeleteFile(Path("file")));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);

  fs::create_directory(Path("folder"));
  EXPECT_FALSE(DeleteFile(Path("folder")));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST_F(FileSystemTest, ReadOnlyRoundTripAndWritability) {
  const std::string file = Path("file");
  Write(file, "x");
  ::chmod(file.c_str(), 0644);
  EXPECT_TRUE(IsWritable(file));

  ASSERT_TRUE(SetReadOnly(file, true));
  // Every write bit is cleared, not just that of the owner: 0644 becomes 0444.
  EXPECT_EQ(ModeOf(file), 0444u);
  EXPECT_EQ(IsReadOnly(file), std::optional<bool>(true));
  // Even for root, for whom access() would say yes.
  EXPECT_FALSE(IsWritable(file));

  ASSERT_TRUE(SetReadOnly(file, false));
  EXPECT_EQ(IsReadOnly(file), std::optional<bool>(false));
  // Only the owner's write bit is required to return; whether the group and others get theirs back
  // is left open.
  EXPECT_TRUE(ModeOf(file) & S_IWUSR);
  EXPECT_TRUE(IsWritable(file));

  // A missing file gives no value, which is different from false, the answer for a file that is
  // writable.
  EXPECT_EQ(IsReadOnly(Path("missing")), std::nullopt);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(SetReadOnly(Path("missing"), true));
  EXPECT_TRUE(IsWritable(Path("missing")));  // could be created
  // Here the folder is missing too, so the file could not be created, unlike the one above.
  EXPECT_FALSE(IsWritable(Path("no-folder/file")));
}

TEST_F(FileSystemTest, ExistenceOfFilesAndFolders) {
  Write(Path("file"), "");
  fs::create_directory(Path("folder"));
  EXPECT_TRUE(FileExists(Path("file")));
  EXPECT_TRUE(PathExists(Path("folder")));
  // FileExists is false for a folder although PathExists is true for it.
  EXPECT_FALSE(FileExists(Path("folder")));
  EXPECT_FALSE(FileExists(Path("missing")));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(FileSystemTest, CreateExclusiveRefusesAnExistingName) {
  // The call makes the file itself, so the same call a line later must fail. Checking and creating
  // are one step, and of two callers asking for the same name only one can succeed.
  EXPECT_TRUE(CreateExclusive(Path("unique")));
  EXPECT_TRUE(FileExists(Path("unique")));
  EXPECT_FALSE(CreateExclusive(Path("unique")));
  EXPECT_EQ(GetLastError(), kErrorFileExists);
}

TEST_F(FileSystemTest, AtomicWriteKeepsModeAndReadsBack) {
  const std::string file = Path("data.bin");
  const std::vector<std::uint8_t> first{0, 1, 2, 0xFF};
  ASSERT_TRUE(WriteFileAtomically(file, first));
  EXPECT_EQ(ReadWholeFile(file), first);

  ::chmod(file.c_str(), 0640);
  // Longer than the first content and of a single value, so leftover or missing bytes would show
  // in the comparison.
  const std::vector<std::uint8_t> second(100000, 0x5A);
  ASSERT_TRUE(WriteFileAtomically(file, second));
  EXPECT_EQ(ReadWholeFile(file), second);
  // The mode was changed between the two writes. A replacement made with default rights would lose
  // 0640, so the mode of the existing file has to be carried over.
  EXPECT_EQ(ModeOf(file), 0640u);
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"data.bin"}));

  EXPECT_FALSE(WriteFileAtomically(Path("no-folder/data.bin"), first));
  EXPECT_EQ(ReadWholeFile(Path("missing")), std::nullopt);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // Reading a folder fails with access denied, while the missing file above gives file not found,
  // so a caller can tell the two apart.
  EXPECT_EQ(ReadWholeFile(dir_.string()), std::nullopt);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST(FilePathTest, FolderAndFileNames) {
  struct Case {
    std::string path, folder, name;
  };
  // The path is split at its last slash. The root keeps its slash as the folder, a bare name gets
  // "." so that the folder can still be used as a path, and a path that ends in a slash has an
  // empty file name.
  const Case cases[] = {
      {"a/b/c.exe", "a/b", "c.exe"},
      {"/c.exe", "/", "c.exe"},
      {"c.exe", ".", "c.exe"},
      {"a/b/", "a/b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
}

TEST(FilePathTest, JoinPathAddsOneSeparatorWhereNeeded) {
  struct Case {
    std::string folder, name, joined;
  };
  // A separator is added only if the folder does not end in one, and existing ones are not tidied:
  // "a//" stays as it is. An empty folder adds nothing, since "/b" would turn a relative name into
  // an absolute one.
  const Case cases[] = {
      {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"/", "b", "/b"}, {"a//", "b", "a//b"}, {"", "b", "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder;
  }
}

TEST(FilePathTest, AbsolutePathIsNormalisedAgainstCurrentFolder) {
  const std::string cwd = fs::current_path().string();
  struct Case {
    std::string path, absolute;
  };
  // In "x/./y/../z.exe" the dot is dropped and ".." takes "y" away, which leaves "/x/z.exe" after
  // the current folder. A path that ends in a slash, "." or ".." names a folder and keeps a final
  // slash, so "/a/b/.." gives "/a/". At the root a further ".." has no effect.
  const Case cases[] = {
      {"x/./y/../z.exe", cwd + "/x/z.exe"},
      {"z.exe", cwd + "/z.exe"},
      {".", cwd + "/"},
      {"x/..", cwd + "/"},
      {"x//y/", cwd + "/x/y/"},
      {"/a/../b", "/b"},
      {"/a/b/..", "/a/"},
      {"/a/./", "/a/"},
      {"//a//b", "/a/b"},
      {"/../..", "/"},
      {"//", "//"},  // a root alone is kept as written
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AbsolutePath(c.path), c.absolute) << c.path;
  }
  // An empty path is refused and not taken for the current folder, which is written as ".".
  EXPECT_EQ(AbsolutePath(""), "");
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(FileSystemTest, CreateFoldersMakesEveryMissingParent) {
  Write(Path("file"), "keep");
  // The link target is relative to the folder of the link, so "link" leads to the regular file
  // above and cannot serve as a parent folder.
  ASSERT_EQ(::symlink("file", Path("link").c_str()), 0);
  struct Case {
    std::string path;  // relative to the test folder
    DWORD error;       // kErrorSuccess when made
    std::string made;  // a folder that must exist afterwards
  };
  // The rows share one folder and build on each other: "a/b" already exists when its turn comes
  // because "a/b/c" made it.
  const Case cases[] = {
      {"a/b/c", kErrorSuccess, "a/b/c"},  {"a/b", kErrorSuccess, "a/b"},         // existing: fine
      {"d//e/", kErrorSuccess, "d/e"},    {"f/g/../h/.", kErrorSuccess, "f/g"},  // every name is made as written
      {"file", kErrorPathNotFound, ""},   {"file/x/y", kErrorPathNotFound, ""},
      {"link/x", kErrorPathNotFound, ""},  // a link is followed
  };
  for (const auto& c : cases) {
    // Cleared so that a success can be checked too: the call must then leave kErrorSuccess in
    // place.
    SetLastError(kErrorSuccess);
    EXPECT_EQ(CreateFolders(Path(c.path)), c.error == kErrorSuccess) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    if (!c.made.empty()) {
      EXPECT_TRUE(fs::is_directory(dir_ / c.made)) << c.path;
    }
  }
  // The same row made both "f/g" and "f/h": "g" is created before the ".." after it leads back to
  // "f", and "h" follows there.
  EXPECT_TRUE(fs::is_directory(dir_ / "f" / "h"));
  EXPECT_EQ(Read(Path("file")), "keep");
  EXPECT_FALSE(CreateFolders(""));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

}  // namespace
