// `quorvane resources` against an independent reader of the resource
// directory (llvm-readobj), on the fixtures and on real binaries, and the
// program's exit statuses and messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// The common form to which both listings are reduced, so that they can be compared with ==. All
// four fields take part in the comparison.
struct Entry {
  int type;
  // Holds a numeric identifier as its decimal digits, such as "101", and a named one as its name,
  // so both fit one field.
  std::string id;
  int language;
  long size;
  friend bool operator==(const Entry&, const Entry&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << e.type << " " << e.id << " " << e.language << " " << e.size;
  }
};

std::string Describe(const std::vector<Entry>& entries) {
  std::ostringstream out;
  for (const Entry& e : entries) out << "  " << e.type << " " << e.id << " " << e.language << " " << e.size << "\n";
  return out.str();
}

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

// Unversioned names are tried first. An empty result means that no candidate was found, which the
// fixture turns into a skip.
std::string ReadObjProgram() {
  for (const char* candidate : {"llvm-readobj", "llvm-readobj-14", "llvm-readobj-15", "llvm-readobj-16"}) {
    if (RunCommand(std::string("command -v ") + candidate + " >/dev/null").status == 0) return candidate;
  }
  return {};
}

// A string of nothing but white space becomes empty: the first erase removes everything, and in
// the second npos + 1 wraps to 0, which is valid on an empty string.
std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  s.erase(0, s.find_first_not_of(ws));
  s.erase(s.find_last_not_of(ws) + 1);
  return s;
}

// The identifier in "Type: DIALOG (ID 5) [" or "Name: ABOUTBOX [": the number
// when there is one, otherwise the name.
std::pair<int, std::string> ParseLevel(const std::string& line, const std::string& label) {
  std::string rest = line.substr(line.find(label) + label.size());
  if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, " [") == 0) rest.resize(rest.size() - 2);
  // Known types read "DIALOG (ID 5)", others "ID 240"; names "(ID 101)".
  std::string_view number = rest;
  const std::size_t open = number.rfind("(ID ");
  if (open != std::string_view::npos && number.ends_with(")"))
    number = number.substr(open + 4, number.size() - open - 5);
  else if (number.starts_with("ID "))
    number.remove_prefix(3);
  else
    number = {};
  if (!number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {std::stoi(std::string(number)), std::string(number)};
  return {-1, Trim(rest)};
}

bool IsTranslatableType(int type) {
  return type == 4 || type == 5 || type == 6 || type == 16 || type == 240;
}

// The five kinds' entries as llvm-readobj lists them, in directory order.
std::vector<Entry> ReferenceEntries(const std::string& readobj, const std::string& file, bool* ok) {
  testsupport::CommandResult r = RunCommand(readobj + " --coff-resources " + ShellQuote(file));
  *ok = r.status == 0;
  std::vector<Entry> entries;
  // These three carry the current position in the tree from line to line: a type, name or language
  // holds for the data lines after it until the next one replaces it.
  int type = -1;
  std::string name;
  int language = -1;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::string t = Trim(line);
    if (t.rfind("Type: ", 0) == 0) {
      type = ParseLevel(t, "Type: ").first;
    } else if (t.rfind("Name: ", 0) == 0) {
      name = ParseLevel(t, "Name: ").second;
    } else if (t.rfind("Language: ", 0) == 0) {
      language = ParseLevel(t, "Language: ").first;
    } else if (t.rfind("DataSize: ", 0) == 0 && IsTranslatableType(type)) {
      // The data size ends the description of one resource, so the entry is built here from the
      // remembered levels. The 10 is the length of "DataSize: ".
      entries.push_back({type, name, language, std::stol(t.substr(10))});
    }
  }
  return entries;
}

// Reads the objects {"kind":N,"id":"...","language":N,"codepage":N,"size":N,
// "firstOfKind":0|1,"lastOfKind":0|1} of `json`, in this field order; text
// that is not such an object is passed over.
class EntryScanner {
 public:
  explicit EntryScanner(const std::string& json) : json_(json) {}
  std::vector<Entry> Entries() {
    std::vector<Entry> entries;
    for (std::size_t start; (start = json_.find("{\"kind\":", at_)) != std::string::npos;) {
      at_ = start;
      Entry e{};
      long codePage = 0, first = 0, last = 0, kind = 0, language = 0;
      if (Literal("{\"kind\":") && Number(&kind) && Literal(",\"id\":") && String(&e.id) &&
          Literal(",\"language\":") && Number(&language) && Literal(",\"codepage\":") && Number(&codePage) &&
          Literal(",\"size\":") && Number(&e.size) && Literal(",\"firstOfKind\":") && Number(&first) &&
          first <= 1 && Literal(",\"lastOfKind\":") && Number(&last) && last <= 1 && Literal("}")) {
        e.type = static_cast<int>(kind);
        e.language = static_cast<int>(language);
        entries.push_back(e);
      } else {
        at_ = start + 1;
      }
    }
    return entries;
  }

 private:
  bool Literal(std::string_view text) {
    if (json_.compare(at_, text.size(), text) != 0) return false;
    at_ += text.size();
    return true;
  }
  bool Number(long* value) {
    const std::size_t begin = at_;
    *value = 0;
    while (at_ < json_.size() && json_[at_] >= '0' && json_[at_] <= '9') *value = *value * 10 + (json_[at_++] - '0');
    return at_ > begin;
  }
  // A JSON string; an escaped character stands for itself.
  bool String(std::string* value) {
    if (!Literal("\"")) return false;
    value->clear();
    while (at_ < json_.size() && json_[at_] != '"') {
      if (json_[at_] == '\\' && at_ + 1 < json_.size()) ++at_;
      *value += json_[at_++];
    }
    return Literal("\"");
  }

  const std::string& json_;
  std::size_t at_ = 0;
};

std::vector<Entry> ListedEntries(const std::string& file, testsupport::CommandResult* result) {
  *result = RunCommand(Program() + " resources --json " + ShellQuote(file));
  return EntryScanner(result->out).Entries();
}

// Looks up the reference reader before each test. A skip in SetUp keeps the test body from
// running, so the bodies can rely on a usable `readobj_`.
class ResourcesCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    readobj_ = ReadObjProgram();
    if (readobj_.empty()) GTEST_SKIP() << "llvm-readobj is not installed";
  }
  // Set once in SetUp and only read afterwards, which lets the worker threads share it without a
  // lock.
  std::string readobj_;
};

TEST_F(ResourcesCommandTest, ListsTheSameEntriesAsTheReferenceForEveryFixture) {
  for (const char* arch : {"x86", "x64"}) {
    for (const char* name : {"dialogs", "menus", "strings_two_languages", "version_dlginit"}) {
      for (const char* extension : {".exe", ".dll"}) {
        std::string file = testsupport::Fixture(arch, std::string(name) + extension).string();
        SCOPED_TRACE(file);
        bool ok = false;
        std::vector<Entry> expected = ReferenceEntries(readobj_, file, &ok);
        ASSERT_TRUE(ok);
        // An empty reference would also match an empty listing, so each fixture must supply at
        // least one entry.
        ASSERT_FALSE(expected.empty());
        testsupport::CommandResult result;
        std::vector<Entry> listed = ListedEntries(file, &result);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(listed, expected) << "listed:\n" << Describe(listed) << "expected:\n" << Describe(expected);
      }
    }
  }
}

// The PE binaries of the Windows compatibility layer, when it is installed:
// hundreds of real DLLs and programs in dozens of languages.
TEST_F(ResourcesCommandTest, ListsTheSameEntriesAsTheReferenceForRealBinaries) {
  std::vector<std::string> files;
  for (const char* folder :
       {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/i386-linux-gnu/wine/i386-windows",
        "/usr/lib/x86_64-linux-gnu/wine/i386-windows"}) {
    // Folders that are not installed are passed over: the error code overload gives an empty
    // iteration for them.
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
      std::string ext = item.path().extension().string();
      if (item.is_regular_file() && (ext == ".dll" || ext == ".exe" || ext == ".ocx")) files.push_back(item.path());
    }
  }
  if (files.empty()) GTEST_SKIP() << "no real PE binaries installed (Debian package wine64)";
  std::sort(files.begin(), files.end());

  std::mutex mutex;
  std::vector<std::string> mismatches;
  std::atomic<std::size_t> next{0}, withEntries{0}, compared{0};
  auto work = [&] {
    // Each file index is handed out once by the atomic increment, so the workers need no other
    // coordination to share the list.
    for (std::size_t i; (i = next++) < files.size();) {
      bool ok = false;
      std::vector<Entry> expected = ReferenceEntries(readobj_, files[i], &ok);
      if (!ok) continue;  // the reference cannot read it either
      testsupport::CommandResult result;
      std::vector<Entry> listed = ListedEntries(files[i], &result);
      ++compared;
      // Files without translatable resources are still compared, but only those with entries count
      // towards the minimum checked at the end.
      if (!expected.empty()) ++withEntries;
      // The status is checked as well as the list, because a failed run on a file without entries
      // would otherwise match as empty against empty.
      if (result.status != 0 || listed != expected) {
        // The lock covers only the append; the external commands have already run, so workers do
        // not wait for each other's files.
        std::lock_guard<std::mutex> guard(mutex);
        mismatches.push_back(files[i] + " (exit " + std::to_string(result.status) + ")\n" + result.err + "listed:\n" +
                             Describe(listed) + "expected:\n" + Describe(expected));
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(work);
  // All workers must have ended before the counters and `mismatches` are evaluated, since the
  // reads below take no lock.
  for (auto& t : threads) t.join();
  EXPECT_GT(withEntries.load(), 100u) << "the corpus should hold many binaries with texts";
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " of " << compared << " differ; first:\n"
                                  << (mismatches.empty() ? "" : mismatches.front());
}

TEST(ResourcesCommandStatusTest, FailuresNameTheFileAndShowTheRunsEventLogEntries) {
  std::filesystem::path folder = testsupport::FreshFolder("cli-status");
  std::ofstream(folder / "text.exe") << "plain text, not a program";

  testsupport::CommandResult missing =
      RunCommand(Program() + " resources " + ShellQuote((folder / "gone.exe").string()));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("gone.exe"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("Source file not found"), std::string::npos) << missing.err;

  testsupport::CommandResult notPe = RunCommand(Program() + " resources " + ShellQuote((folder / "text.exe").string()));
  EXPECT_EQ(notPe.status, 1);
  EXPECT_NE(notPe.err.find("text.exe"), std::string::npos) << notPe.err;
  // The system's message names the file.
  EXPECT_NE(notPe.err.find("event log: Error Quorvane 0xC0000004: " + (folder / "text.exe").string() +
                           " is not a valid Win32 application."),
            std::string::npos)
      << notPe.err;
}

TEST(ResourcesCommandStatusTest, UsageErrorsExitWithTwo) {
  // In turn: no command, a command without a file, one file too many, an unknown option and an
  // unknown command. Status 2 sets these apart from the status 1 of a file that cannot be read.
  for (const char* arguments : {"", " resources", " resources a.exe b.exe", " resources --bogus a.exe", " nonsense"}) {
    SCOPED_TRACE(arguments);
    testsupport::CommandResult r = RunCommand(Program() + arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.err.empty());
  }
  // Help that was asked for is not an error: it exits with 0 and is looked for on standard output,
  // not in the error text.
  testsupport::CommandResult help = RunCommand(Program() + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("resources FILE"), std::string::npos);
}

TEST(RegisterCommandTest, RegisterThenUnregisterLeavesTheRegistryAsBefore) {
  std::filesystem::path folder = testsupport::FreshFolder("cli-registry");
  // The assignment stands before the command, so it applies to that one run and leaves the
  // environment of the test process unchanged. Both runs need it to work on the same folder.
  std::string env = "QUORVANE_REGISTRY=" + ShellQuote(folder.string()) + " ";
  ASSERT_EQ(RunCommand(env + Program() + " register").status, 0);
  std::ifstream registered(folder / "HKEY_CLASSES_ROOT.reg");
  std::stringstream text;
  text << registered.rdbuf();
  // This check gives the later one its meaning: the keys must have been there before their absence
  // can show that they were removed.
  EXPECT_NE(text.str().find("Pelcor.Win32BinaryParser.1"), std::string::npos);
  ASSERT_EQ(RunCommand(env + Program() + " unregister").status, 0);
  // The file is opened afresh, because the first stream has already been read to its end and
  // belongs to the state before unregistering.
  std::ifstream after(folder / "HKEY_CLASSES_ROOT.reg");
  std::stringstream rest;
  rest << after.rdbuf();
  // Only the shared roots stay, without anything under them.
  for (const char* key : {"Pelcor.", "Quorvane.Win32", "CLSID\\{", "AppID\\", "TypeLib\\", "Interface\\"})
    EXPECT_EQ(rest.str().find(key), std::string::npos) << key << "\n" << rest.str();
}

}  // namespace
