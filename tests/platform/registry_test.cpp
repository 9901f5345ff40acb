// Tests of the file-backed registry stand-in: the key and value operations
// with Windows semantics, the stored form, refusal of damaged hive files and
// writers in several processes that must not lose each other's changes.
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "platform/RegistryHive.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Calls that change the registry return a status number, with zero for success. The queries below
// return an optional or a list instead and report their reason through GetLastError.
constexpr Registry::Status kOk = 0;

// googletest builds a new fixture object for each test, so each one works in its own temporary
// directory and no hive file carries over from one test to the next.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and dir_ can be set from it only after the call.
    std::string pattern = testing::TempDir() + "qv-reg-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a directory that cannot be
    // removed does not turn a passed test into a failed one.
    fs::remove_all(dir_, ignored);
  }

  // Names a subfolder that SetUp does not create. Tests that check when the folder comes into
  // being depend on its absence at the start.
  std::string Folder() const { return (dir_ / "registry").string(); }

  // Reads the bytes unchanged, so line ends and non-UTF-8 bytes can be compared exactly. A file
  // that cannot be opened gives an empty string, not an error.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(RegistryTest, SetQueryAndDeleteValues) {
  Registry reg(Folder());
  const std::string key = "CLSID\\{0A1B}\\InprocServer32";
  ASSERT_EQ(reg.SetString(Hive::ClassesRoot, key, "", "/opt/q/module.so"), kOk);
  ASSERT_EQ(reg.SetString(Hive::ClassesRoot, key, "ThreadingModel", "Apartment"), kOk);
  ASSERT_EQ(reg.SetDword(Hive::ClassesRoot, "CLSID\\{0A1B}", "Count", 42), kOk);

  EXPECT_TRUE(reg.KeyExists(Hive::ClassesRoot, "CLSID"));  // created on the way
  EXPECT_EQ(reg.QueryString(Hive::ClassesRoot, key, ""), "/opt/q/module.so");
  EXPECT_EQ(reg.QueryString(Hive::ClassesRoot, key, "ThreadingModel"), "Apartment");
  EXPECT_EQ(reg.QueryDword(Hive::ClassesRoot, "CLSID\\{0A1B}", "Count"), 42u);
  // The empty name is the key's default value. It is listed like any other value and comes before
  // the named one.
  EXPECT_EQ(reg.ValueNames(Hive::ClassesRoot, key), (std::vector<std::string>{"", "ThreadingModel"}));

  // A value of the other type is not returned.
  EXPECT_EQ(reg.QueryDword(Hive::ClassesRoot, key, "ThreadingModel"), std::nullopt);
  // A query gives nullopt both for a missing value and for one of the wrong type, so the last
  // error is what tells the two apart. It is read directly after the query it belongs to.
  EXPECT_EQ(GetLastError(), kErrorInvalidDataType);
  // Setting a value of the other type replaces it.
  ASSERT_EQ(reg.SetDword(Hive::ClassesRoot, key, "ThreadingModel", 7), kOk);
  EXPECT_EQ(reg.QueryDword(Hive::ClassesRoot, key, "ThreadingModel"), 7u);

  EXPECT_EQ(reg.DeleteValue(Hive::ClassesRoot, key, "ThreadingModel"), kOk);
  // Deleting is not idempotent: the second call finds nothing and returns 2 instead of success.
  EXPECT_EQ(reg.DeleteValue(Hive::ClassesRoot, key, "ThreadingModel"), 2);
  EXPECT_EQ(reg.QueryDword(Hive::ClassesRoot, key, "ThreadingModel"), std::nullopt);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(reg.QueryString(Hive::ClassesRoot, "CLSID\\{FFFF}", ""), std::nullopt);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // An empty list alone would also fit a key without children. The last error shows that the key
  // itself is missing.
  EXPECT_TRUE(reg.SubKeys(Hive::ClassesRoot, "CLSID\\{FFFF}").empty());
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  Registry reg(Folder());
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, "Software\\MyApp"), kOk);
  // Only Sub is new here. The first two names must match the existing Software and MyApp, or the
  // listings below would show a second key that differs only in case.
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, "SOFTWARE\\MYAPP\\Sub"), kOk);
  ASSERT_EQ(reg.SetString(Hive::CurrentUser, "software\\myapp", "PathName", "a"), kOk);
  // Replaces the data "a" with "b" but leaves the stored name as PathName, the spelling of the
  // first write.
  ASSERT_EQ(reg.SetString(Hive::CurrentUser, "Software\\MyApp", "PATHNAME", "b"), kOk);

  EXPECT_EQ(reg.SubKeys(Hive::CurrentUser, ""), (std::vector<std::string>{"Software"}));
  EXPECT_EQ(reg.SubKeys(Hive::CurrentUser, "software"), (std::vector<std::string>{"MyApp"}));
  EXPECT_EQ(reg.ValueNames(Hive::CurrentUser, "Software\\MyApp"), (std::vector<std::string>{"PathName"}));
  EXPECT_EQ(reg.QueryString(Hive::CurrentUser, "sOfTwArE\\mYaPp", "pathname"), "b");
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtree) {
  Registry reg(Folder());
  ASSERT_EQ(reg.SetString(Hive::LocalMachine, "A\\B\\C", "v", "1"), kOk);
  ASSERT_EQ(reg.SetString(Hive::LocalMachine, "A\\B", "v", "2"), kOk);
  // Bee begins with the letter of its sibling B. A delete that compared path text by prefix, not
  // by whole names, would remove it together with A\B.
  ASSERT_EQ(reg.SetString(Hive::LocalMachine, "A\\Bee", "v", "3"), kOk);

  EXPECT_EQ(reg.DeleteKey(Hive::LocalMachine, "a\\b"), kOk);
  EXPECT_FALSE(reg.KeyExists(Hive::LocalMachine, "A\\B\\C"));
  EXPECT_FALSE(reg.KeyExists(Hive::LocalMachine, "A\\B"));
  EXPECT_EQ(reg.SubKeys(Hive::LocalMachine, "A"), (std::vector<std::string>{"Bee"}));

  EXPECT_EQ(reg.DeleteKey(Hive::LocalMachine, "A\\B"), 2);
  // The empty path stands for the root of the hive. Deleting it is refused with 5, and the next
  // check shows that the contents survive.
  EXPECT_EQ(reg.DeleteKey(Hive::LocalMachine, ""), 5);
  EXPECT_TRUE(reg.KeyExists(Hive::LocalMachine, "A\\Bee"));
}

TEST_F(RegistryTest, MalformedKeyPathsAreRefused) {
  Registry reg(Folder());
  // An empty name at the start, in the middle or at the end of a path gives 161, while a line
  // break inside a name gives 87.
  const std::pair<std::string, Registry::Status> cases[] = {
      {"\\A", 161},
      {"A\\\\B", 161},
      {"A\\", 161},
      {"A\nB", 87},
  };
  for (const auto& [path, status] : cases) {
    EXPECT_EQ(reg.CreateKey(Hive::CurrentUser, path), status) << path;
    EXPECT_EQ(reg.SetString(Hive::CurrentUser, path, "v", "x"), status) << path;
  }
  // Snapshot returns an optional, so this holds only if the hive could be read and is empty. A
  // refused path such as A\\B must not leave its first part, A, behind.
  EXPECT_EQ(reg.Snapshot(Hive::CurrentUser), RegistrySnapshot{});
}

TEST_F(RegistryTest, ReadingAMissingRegistryCreatesNothing) {
  Registry reg(Folder());
  EXPECT_FALSE(reg.KeyExists(Hive::ClassesRoot, "CLSID"));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // A hive that was never written reads as an empty snapshot. A damaged one gives nullopt instead,
  // as CorruptHiveIsRefusedAndNeverOverwritten checks.
  EXPECT_EQ(reg.Snapshot(Hive::ClassesRoot), RegistrySnapshot{});
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(RegistryTest, TheFirstWriteMakesTheFolderWithItsParents) {
  // A regular file that stands where a folder is needed. The temporary stream closes at the end of
  // the statement, so the text is on disk before the cases run.
  std::ofstream(dir_ / "file") << "keep";
  struct Case {
    std::string folder;
    Registry::Status status;
    std::string hiveFile;  // relative to the test folder; empty when refused
  };
  // The order matters, because the third case needs the a/b folder that the first one made. The
  // last two run into the regular file, once as a parent and once as the registry folder itself.
  const Case cases[] = {
      {"a/b/registry", kOk, "a/b/registry/HKEY_CURRENT_USER.reg"},
      {"c/./d/../e/", kOk, "c/e/HKEY_CURRENT_USER.reg"},
      {"a/b", kOk, "a/b/HKEY_CURRENT_USER.reg"},  // made by the first case
      {"file/registry", static_cast<Registry::Status>(kErrorPathNotFound), ""},
      {"file", static_cast<Registry::Status>(kErrorPathNotFound), ""},
  };
  for (const auto& c : cases) {
    // Joining with the path operator does not normalise, so the dots and the trailing slash of the
    // second case reach Registry as written.
    Registry reg((dir_ / c.folder).string());
    EXPECT_EQ(reg.SetDword(Hive::CurrentUser, "Key", "v", 1), c.status) << c.folder;
    if (!c.hiveFile.empty()) {
      EXPECT_TRUE(fs::is_regular_file(dir_ / c.hiveFile)) << c.folder;
      EXPECT_EQ(reg.QueryDword(Hive::CurrentUser, "Key", "v"), 1u) << c.folder;
    }
  }
  EXPECT_EQ(Read(dir_ / "file"), "keep");
  // Each name on the way is made as written, d before "d/.." is followed.
  EXPECT_TRUE(fs::is_directory(dir_ / "c" / "d"));
}

TEST_F(RegistryTest, HivesPersistAcrossInstancesInTheirOwnFiles) {
  {
    // The inner block destroys the writer before the reader exists, so what the reader finds must
    // have come from the file.
    Registry writer(Folder());
    ASSERT_EQ(writer.SetString(Hive::CurrentUser, "Pelcor_Win32BinaryPreviewProcessId", "FilePath", "C:\\out\\app.exe"),
              kOk);
    // The largest 32-bit value, which a signed or narrower conversion on the way to the file and
    // back would change.
    ASSERT_EQ(writer.SetDword(Hive::CurrentUser, "Pelcor_Win32BinaryPreviewProcessId", "ProcessId", 0xFFFFFFFF), kOk);
    ASSERT_EQ(writer.CreateKey(Hive::CurrentUser, "Empty\\Child"), kOk);
  }
  Registry reader(Folder());
  EXPECT_EQ(reader.QueryDword(Hive::CurrentUser, "Pelcor_Win32BinaryPreviewProcessId", "ProcessId"), 0xFFFFFFFFu);
  EXPECT_TRUE(reader.KeyExists(Hive::CurrentUser, "Empty\\Child"));
  EXPECT_FALSE(reader.KeyExists(Hive::ClassesRoot, "Pelcor_Win32BinaryPreviewProcessId"));

  // Pins the exact stored form: keys in sorted order, a section even for a key without values,
  // doubled backslashes, and dwords as eight lower-case hex digits. Empty has its own section
  // although it was made only as the parent of Child.
  EXPECT_EQ(Read(reader.HiveFile(Hive::CurrentUser)),
            "; Quorvane registry hive HKEY_CURRENT_USER\n\n"
            "[HKEY_CURRENT_USER\\Empty]\n\n"
            "[HKEY_CURRENT_USER\\Empty\\Child]\n\n"
            "[HKEY_CURRENT_USER\\Pelcor_Win32BinaryPreviewProcessId]\n"
            "\"FilePath\"=\"C:\\\\out\\\\app.exe\"\n"
            "\"ProcessId\"=dword:ffffffff\n\n");
  // The KeyExists call on this hive above must not have created its file.
  EXPECT_FALSE(fs::exists(reader.HiveFile(Hive::ClassesRoot)));
}

// A reader keeps the hive it parsed last; it must still see every change
// made since, by another instance (another process), by a hand edit in
// place of the same length, or in another hive.
TEST_F(RegistryTest, AReaderSeesEveryChangeSinceItsLastLookup) {
  // Both instances stay alive through the whole test, so the reader has a kept hive that the
  // writer's saves make stale.
  Registry reader(Folder());
  Registry writer(Folder());
  ASSERT_EQ(writer.SetString(Hive::CurrentUser, "Key", "v", "1"), kOk);
  ASSERT_EQ(writer.SetString(Hive::ClassesRoot, "Key", "v", "other"), kOk);
  EXPECT_EQ(reader.QueryString(Hive::CurrentUser, "Key", "v"), "1");
  ASSERT_EQ(writer.SetString(Hive::CurrentUser, "Key", "v", "2"), kOk);
  EXPECT_EQ(reader.QueryString(Hive::CurrentUser, "Key", "v"), "2");
  // Switching hives and back checks that a kept hive does not answer for another one that has the
  // same key and value names.
  EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "Key", "v"), "other");
  EXPECT_EQ(reader.QueryString(Hive::CurrentUser, "Key", "v"), "2");

  const fs::path file = reader.HiveFile(Hive::CurrentUser);
  std::string text = Read(file);
  // The quoted digit is replaced by three characters as well, so the file size gives no hint of
  // the change.
  text.replace(text.find("\"2\""), 3, "\"3\"");
  // Opening for both input and output does not truncate, so the bytes are overwritten in the same
  // file and no new file takes its place. The temporary closes, and so flushes, before the next
  // query.
  std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
  EXPECT_EQ(reader.QueryString(Hive::CurrentUser, "Key", "v"), "3");
  // The reader now writes on top of the hand edit, and must afterwards return its own change and
  // not the hive it had kept.
  ASSERT_EQ(reader.SetString(Hive::CurrentUser, "Key", "v", "4"), kOk);
  EXPECT_EQ(reader.QueryString(Hive::CurrentUser, "Key", "v"), "4");
}

// A reader keeps the hive it read while the file stays the same version;
// once the file is older than the clock's uncertainty, any change to it,
// a save by rename or an edit in place, is still seen at the next look-up.
TEST_F(RegistryTest, AReaderOfASettledHiveStillSeesEveryChange) {
  Registry reader(Folder());
  Registry writer(Folder());
  ASSERT_EQ(writer.SetString(Hive::ClassesRoot, "A", "v", "1"), kOk);
  ASSERT_EQ(writer.SetString(Hive::ClassesRoot, "A\\B", "", "x"), kOk);
  // Gives the file time to settle. Without the pause the look-ups would meet a freshly changed
  // file, the situation the previous test already covers.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // The second round repeats the same look-ups with nothing changed in between, including one for
  // a missing key, so an answer from a kept hive must equal the first one.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "A", "v"), "1");
    EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "a\\b", ""), "x");
    EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "A\\C", ""), std::nullopt);
  }
  ASSERT_EQ(writer.SetString(Hive::ClassesRoot, "A", "v", "2"), kOk);
  EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "A", "v"), "2");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // This look-up lets the reader take in the settled file before the edit in place below, so that
  // the edit has to be noticed against a kept version.
  EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "A", "v"), "2");
  const fs::path file = reader.HiveFile(Hive::ClassesRoot);
  std::string text = Read(file);
  text.replace(text.find("\"2\""), 3, "\"3\"");
  std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
  EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "A", "v"), "3");
  EXPECT_EQ(reader.QueryString(Hive::ClassesRoot, "A\\B", ""), "x");
}

TEST_F(RegistryTest, AwkwardTextsRoundTripExactly) {
  // The text with control characters needs its explicit length of 5, because it contains a zero
  // byte that would otherwise end it. The utf8 literal is split because the b after \x9C would be
  // read as another hex digit. The value named @ must stay distinct from the default value, which
  // is stored under a bare @.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"quote\"name", "say \"hi\""},
      {"back\\slash", "C:\\dir\\"},
      {"lines", "one\ntwo\r\nthree\tfour"},
      {"utf8",
       "\xC3\x9C"
       "bersetzung \xE7\xBF\xBB\xE8\xA8\xB3"},
      {"not utf8", "caf\xE9 \xFF\xC3"},
      {"controls", std::string("a\0b\x1F\x7F", 5)},
      {"@", "a name that looks like the default"},
      {"", "=\"[not a section]\""},
  };
  {
    Registry writer(Folder());
    for (const auto& [name, text] : values) {
      ASSERT_EQ(writer.SetString(Hive::LocalMachine, "Texts", name, text), kOk) << name;
    }
  }
  Registry reader(Folder());
  for (const auto& [name, text] : values) {
    EXPECT_EQ(reader.QueryString(Hive::LocalMachine, "Texts", name), text) << name;
  }
  // Every byte that is not UTF-8 was escaped, so the file itself is UTF-8.
  const std::string stored = Read(reader.HiveFile(Hive::LocalMachine));
  // 0xFF occurs in no valid UTF-8 text. 0xE9 can be a lead byte, but none of the valid characters
  // stored here uses it, so finding either would mean that a raw byte was written.
  EXPECT_EQ(stored.find('\xFF'), std::string::npos);
  EXPECT_EQ(stored.find('\xE9'), std::string::npos);
  // Valid multi-byte characters are stored as they are, not escaped.
  EXPECT_NE(stored.find("\xE7\xBF\xBB"), std::string::npos);
}

TEST_F(RegistryTest, SnapshotShowsRegisterThenUnregisterLeavesNoTrace) {
  Registry reg(Folder());
  // Creating the parent first makes it part of the earlier snapshot. Otherwise the CLSID key left
  // after the delete would make the two snapshots differ.
  ASSERT_EQ(reg.CreateKey(Hive::ClassesRoot, "CLSID"), kOk);
  const auto before = reg.Snapshot(Hive::ClassesRoot);
  // Without this check, two failed snapshots would compare equal at the end and the test would
  // pass for nothing.
  ASSERT_TRUE(before);

  ASSERT_EQ(reg.SetString(Hive::ClassesRoot, "CLSID\\{1}\\InprocServer32", "", "m.so"), kOk);
  const auto during = reg.Snapshot(Hive::ClassesRoot);
  ASSERT_TRUE(during);
  // A snapshot maps the key path, without the hive name, to that key's values by name.
  EXPECT_EQ(during->at("CLSID\\{1}\\InprocServer32").at(""), RegistryValue("m.so"));

  ASSERT_EQ(reg.DeleteKey(Hive::ClassesRoot, "CLSID\\{1}"), kOk);
  EXPECT_EQ(reg.Snapshot(Hive::ClassesRoot), before);
}

TEST_F(RegistryTest, CorruptHiveIsRefusedAndNeverOverwritten) {
  Registry reg(Folder());
  ASSERT_EQ(reg.SetString(Hive::CurrentUser, "Key", "v", "1"), kOk);
  const fs::path file = reg.HiveFile(Hive::CurrentUser);
  // The section line is well formed and only the closing quote of the value is missing. One bad
  // line is enough to refuse the whole hive, so even KeyExists on Key is false.
  const std::string damaged = "[HKEY_CURRENT_USER\\Key]\n\"v\"=\"1\n";
  std::ofstream(file, std::ios::binary) << damaged;

  EXPECT_EQ(reg.QueryString(Hive::CurrentUser, "Key", "v"), std::nullopt);
  EXPECT_EQ(GetLastError(), kErrorBadDatabase);
  EXPECT_FALSE(reg.KeyExists(Hive::CurrentUser, "Key"));
  EXPECT_EQ(reg.Snapshot(Hive::CurrentUser), std::nullopt);
  // Changes are refused too. Starting again from an empty hive would destroy whatever could still
  // be repaired by hand.
  EXPECT_EQ(reg.SetString(Hive::CurrentUser, "Key", "v", "2"), 1009);
  EXPECT_EQ(reg.DeleteKey(Hive::CurrentUser, "Key"), 1009);
  EXPECT_EQ(Read(file), damaged);
  // The other hives are not affected.
  EXPECT_EQ(reg.SetString(Hive::ClassesRoot, "Key", "v", "2"), kOk);
}

TEST(RegistryHiveTest, StoredFormAcceptsWhatEditorsWriteAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // A dword takes one to eight hex digits in either case. The nine-digit 0FFFFFFFF is refused
  // although its value would fit in 32 bits. A section with only the hive name puts its values at
  // the root.
  const Case cases[] = {
      {"comments, blank lines, CRLF, BOM", "\xEF\xBB\xBF; c\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n@=\"x\"\r\n", true},
      {"hive section and lower-case hive name", "[hkey_current_user]\n\"v\"=dword:1\n", true},
      {"dword with 8 digits", "[HKEY_CURRENT_USER\\K]\n\"v\"=dword:FFFFFFFF\n", true},
      {"dword with 9 digits", "[HKEY_CURRENT_USER\\K]\n\"v\"=dword:0FFFFFFFF\n", false},
      {"dword without digits", "[HKEY_CURRENT_USER\\K]\n\"v\"=dword:\n", false},
      {"value before any key", "\"v\"=\"x\"\n", false},
      {"key of another hive", "[HKEY_CLASSES_ROOT\\K]\n", false},
      {"key without closing bracket", "[HKEY_CURRENT_USER\\K\n", false},
      {"empty key name", "[HKEY_CURRENT_USER\\K\\\\L]\n", false},
      {"unknown escape", "[HKEY_CURRENT_USER\\K]\n\"v\"=\"a\\qb\"\n", false},
      {"short \\x escape", "[HKEY_CURRENT_USER\\K]\n\"v\"=\"a\\x4\"\n", false},
      {"binary value", "[HKEY_CURRENT_USER\\K]\n\"v\"=hex:01,02\n", false},
      {"text after the value", "[HKEY_CURRENT_USER\\K]\n\"v\"=\"a\" b\n", false},
      {"name without =", "[HKEY_CURRENT_USER\\K]\n\"v\"\n", false},
  };
  for (const auto& c : cases) {
    bool accepted = true;
    try {
      // The parsed hive is dropped, since only the throw counts. An exception of another type is
      // not caught here and fails the test.
      RegistryHive::Parse(Hive::CurrentUser, c.text);
    } catch (const RegistryHive::FormatError&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted) << c.name;
  }
}

// The value d holds an escaped backslash followed by the letter x, which must stay those two
// characters and not be taken as the start of a \x escape.
TEST(RegistryHiveTest, SectionsInAnyOrderAndCaseMeetInOneTree) {
  // Sections that leave a path and come back to it, in another case, and
  // siblings that share a parent: each key is made once, under its parent.
  const RegistryHive hive = RegistryHive::Parse(Hive::CurrentUser,
                                                "[HKEY_CURRENT_USER\\A\\B\\C]\n\"c\"=\"1\"\n"
                                                "[HKEY_CURRENT_USER\\A\\D]\n\"d\"=\"say \\\"hi\\\"\\\\x\\x41\"\n"
                                                "[HKEY_CURRENT_USER\\A\\d\\G]\n\"g\"=\"4\"\n"
                                                "[HKEY_CURRENT_USER\\a\\b]\n@=\"2\"\n"
                                                "[HKEY_CURRENT_USER\\E]\n"
                                                "[HKEY_CURRENT_USER\\A\\b\\c\\F]\n\"f\"=dword:3\n");
  // The sections a\b and A\b\c\F are merged into the keys first spelled A\B and A\B\C, and A\d\G
  // lands under D. The output is sorted, and dword:3 comes back padded to 00000003.
  EXPECT_EQ(hive.Serialize(),
            "; Quorvane registry hive HKEY_CURRENT_USER\n\n"
            "[HKEY_CURRENT_USER\\A]\n\n"
            "[HKEY_CURRENT_USER\\A\\B]\n@=\"2\"\n\n"
            "[HKEY_CURRENT_USER\\A\\B\\C]\n\"c\"=\"1\"\n\n"
            "[HKEY_CURRENT_USER\\A\\B\\C\\F]\n\"f\"=dword:00000003\n\n"
            "[HKEY_CURRENT_USER\\A\\D]\n\"d\"=\"say \\\"hi\\\"\\\\xA\"\n\n"
            "[HKEY_CURRENT_USER\\A\\D\\G]\n\"g\"=\"4\"\n\n"
            "[HKEY_CURRENT_USER\\E]\n\n");
}

TEST(RegistryHiveTest, FormatErrorNamesTheLine) {
  try {
    RegistryHive::Parse(Hive::LocalMachine, "; hive\n[HKEY_LOCAL_MACHINE\\A]\n@=\"x\"\nnonsense\n");
    FAIL() << "accepted";
  } catch (const RegistryHive::FormatError& error) {
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the line number.
    EXPECT_EQ(std::string(error.what()).rfind("line 4:", 0), 0u) << error.what();
  }
}

// Each writer sets its own values; a lost update would drop some of them.
constexpr int kWriters = 4;
// Four writers with twenty values each make 80 values, forty in each of the two shared keys.
constexpr int kValuesPerWriter = 20;

// Writers 0 and 2 share the key Writer0, and 1 and 3 share Writer1, so they compete within a key
// as well as for the hive file. Writer 2 at step 5, for example, stores 2005 as w2_5 under
// Writer0. Statuses are not checked here, because a failed write shows up later as a missing
// value.
void WriteValues(const std::string& folder, int writer) {
  Registry reg(folder);
  for (int i = 0; i < kValuesPerWriter; ++i) {
    reg.SetDword(Hive::LocalMachine, "Shared\\Writer" + std::to_string(writer % 2),
                 "w" + std::to_string(writer) + "_" + std::to_string(i), static_cast<std::uint32_t>(writer * 1000 + i));
  }
}

// Builds the same names and numbers as WriteValues and reads them through a new instance, so the
// values have to come from the file and not from a writer's memory.
void ExpectAllValues(const std::string& folder) {
  Registry reg(folder);
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      EXPECT_EQ(reg.QueryDword(Hive::LocalMachine, "Shared\\Writer" + std::to_string(writer % 2),
                               "w" + std::to_string(writer) + "_" + std::to_string(i)),
                static_cast<std::uint32_t>(writer * 1000 + i))
          << writer << "/" << i;
    }
  }
}

TEST_F(RegistryTest, ConcurrentWriterProcessesLoseNothing) {
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it does not run the rest of the test, remove the shared
    // folder in TearDown or flush output buffers copied from the parent.
    if (pid == 0) {
      WriteValues(Folder(), writer);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  // All children have ended before the values are checked, so a missing value is a lost one and
  // not a late one.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only after a normal exit, so that is tested first. A child
    // killed by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllValues(Folder());
}

// Repeats the check inside one process, where a lock that belongs to the process as a whole, as
// POSIX record locks do, would not keep the threads apart.
TEST_F(RegistryTest, ConcurrentWriterThreadsLoseNothing) {
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer) {
    // The folder string is moved or copied into the thread, so the temporary may end before the
    // thread reads it.
    threads.emplace_back(WriteValues, Folder(), writer);
  }
  for (auto& thread : threads) {
    thread.join();
  }
  ExpectAllValues(Folder());
}

TEST(RegistryFolderTest, DefaultFolderFollowsTheEnvironment) {
  struct Case {
    const char* registry;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // The registry variable wins over the other two. An empty one counts as unset, a relative XDG
  // path is passed over in favour of HOME, and a base that ends in a slash does not produce a
  // double one.
  const Case cases[] = {
      {"/r", "/x", "/h", "/r"},
      {nullptr, "/x", "/h", "/x/quorvane/registry"},
      {nullptr, "/x/", "/h", "/x/quorvane/registry"},
      {"", "relative", "/h", "/h/.local/share/quorvane/registry"},
      {nullptr, nullptr, "/", "/.local/share/quorvane/registry"},
  };
  // Copies the text, because the pointer from getenv may become invalid once the variable is
  // changed. An empty optional marks a variable that was unset, as opposed to set but empty.
  const auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto put = [](const char* name, const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); };
  const auto savedRegistry = keep("QUORVANE_REGISTRY");
  const auto savedXdg = keep("XDG_DATA_HOME");
  const auto savedHome = keep("HOME");
  for (const auto& c : cases) {
    put("QUORVANE_REGISTRY", c.registry);
    put("XDG_DATA_HOME", c.xdg);
    put("HOME", c.home);
    // A failed EXPECT lets the loop go on, so the code below that restores the environment is
    // still reached. The variables belong to the whole process and would otherwise affect later
    // tests.
    EXPECT_EQ(Registry::DefaultFolder(), c.expected);
  }
  // A variable that was unset before is removed again, not set to an empty text.
  put("QUORVANE_REGISTRY", savedRegistry ? savedRegistry->c_str() : nullptr);
  put("XDG_DATA_HOME", savedXdg ? savedXdg->c_str() : nullptr);
  put("HOME", savedHome ? savedHome->c_str() : nullptr);
}

}  // namespace
