// The program in a hostile environment: special files where files are
// expected, read-only folders, full disks, signals. Each case ends quickly
// with a clear cause and leaves no partial or temporary file behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::CommandResult;
using testsupport::RunCommand;
using testsupport::ShellQuote;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Q(const std::filesystem::path& path) {
  return ShellQuote(path.string());
}

// `command` under a time limit: a hang shows as status 124, not as a hung test.
CommandResult Bounded(const std::string& command) {
  return RunCommand("timeout 10 " + command);
}

std::filesystem::path Extracted(const std::filesystem::path& folder, const std::string& fixture = "dialogs.exe") {
  std::filesystem::copy_file(testsupport::Fixture("x86", fixture), folder / fixture);
  const auto doc = folder / (fixture + ".vqd");
  const CommandResult r = RunCommand(Program() + " extract " + Q(folder / fixture) + " -o " + Q(doc));
  EXPECT_EQ(r.status, 0) << r.err;
  return doc;
}

// A small file system of its own, for a read-only folder that even root
// cannot write and for a full disk; unmounted at the end.
class ScratchMount {
 public:
  ScratchMount(const std::string& name, const std::string& size)
      : folder_(testsupport::FreshFolder(name)),
        mounted_(RunCommand("mount -t tmpfs -o size=" + size + " tmpfs " + Q(folder_) + " 2>&1").status == 0) {}
  ~ScratchMount() {
    if (mounted_) RunCommand("umount " + Q(folder_));
  }
  bool Mounted() const { return mounted_; }
  const std::filesystem::path& Folder() const { return folder_; }
  bool MakeReadOnly() { return RunCommand("mount -o remount,ro " + Q(folder_)).status == 0; }

 private:
  std::filesystem::path folder_;
  bool mounted_;
};

#define REQUIRE_MOUNT(mount)                                                                    \
  if (!(mount).Mounted()) {                                                                     \
    GTEST_SKIP() << "cannot mount a small file system here (it needs root or CAP_SYS_ADMIN)"; \
  }

TEST(HostileEnvironmentTest, SpecialFilesAreRefusedAtOnceOrNeverReadBack) {
  const std::filesystem::path folder = testsupport::FreshFolder("special-files");
  const auto fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto doc = Extracted(folder);
  // A FIFO as the document of merge and events.
  for (const std::string& command : {" merge " + Q(fifo) + " -o " + Q(folder / "out.exe") + " --language 0x407",
                                     " events " + Q(fifo), " verify " + Q(fifo)}) {
    SCOPED_TRACE(command);
    const CommandResult r = Bounded(Program() + command);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(fifo.string() + ": cannot read the document: it is not a regular file"), std::string::npos)
        << r.err;
  }
  // A FIFO or an endless device as the event log or the trace, with a job
  // that fails and so reads its entries back (its source binary is gone).
  std::filesystem::copy_file(doc, folder / "orphan.vqd");
  const std::string failing = Program() + " merge " + Q(folder / "orphan.vqd") + " --source " +
                              Q(folder / "missing.exe") + " -o " + Q(folder / "out.exe") + " --language 0x407";
  for (const char* variable : {"QUORVANE_EVENTLOG", "QUORVANE_TRACE"}) {
    for (const std::string& special : {fifo.string(), std::string("/dev/zero")}) {
      SCOPED_TRACE(std::string(variable) + "=" + special);
      const CommandResult r = Bounded("env " + std::string(variable) + "=" + ShellQuote(special) + " " + failing);
      EXPECT_EQ(r.status, 1) << r.err;
      const CommandResult ok = Bounded("env " + std::string(variable) + "=" + ShellQuote(special) + " " + Program() + " extract " +
                                       Q(folder / "dialogs.exe") + " -o " + Q(folder / "again.vqd"));
      EXPECT_EQ(ok.status, 0) << ok.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "out.exe"));
}

// The update file is made beside the target: a source on a read-only mount
// merges; a target folder on one fails, naming the folder and the cause.
TEST(HostileEnvironmentTest, TheUpdateFileIsMadeBesideTheTarget) {
  ScratchMount mount("read-only-mount", "4m");
  REQUIRE_MOUNT(mount);
  const auto doc = Extracted(mount.Folder());
  ASSERT_TRUE(mount.MakeReadOnly());
  const std::filesystem::path out = testsupport::FreshFolder("beside-target");
  CommandResult r = Bounded(Program() + " merge " + Q(doc) + " -o " + Q(out / "dialogs.de.exe") + " --language 0x407");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(out / "dialogs.de.exe"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 1);

  r = Bounded(Program() + " merge " + Q(doc) + " -o " + Q(mount.Folder() / "dialogs.de.exe") + " --language 0x407");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The update file could not be made in the folder " + mount.Folder().string() + ": "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Access is denied"), std::string::npos) << r.err;
}

// A language in a document is checked as --language is, by every command
// that reads one, never cut to 16 bits (70000 would become 4464, 0x1170).
TEST(HostileEnvironmentTest, LanguagesInADocumentAreRangeChecked) {
  const std::filesystem::path folder = testsupport::FreshFolder("document-language");
  const auto doc = Extracted(folder);
  struct Case {
    const char* attribute;
    const char* range;
  };
  for (const Case& c : {Case{"target-language=\"70000\"", "from 1 to 65535"},
                        Case{"target-language=\"0\"", "from 1 to 65535"},
                        Case{"source-language=\"65536\"", "from 0 to 65535"}}) {
    const auto bad = folder / "bad.vqd";
    ASSERT_EQ(RunCommand("sed -e 's/ source-language=\"[0-9]*\"//' -e 's/<document /<document " +
                         std::string(c.attribute) + " /' " + Q(doc) + " > " + Q(bad))
                  .status,
              0);
    for (const std::string& command : {" merge " + Q(bad) + " -o " + Q(folder / "out.exe"),
                                       " preview " + Q(bad) + " --at 5", " export " + Q(bad) + " -o " +
                                       Q(folder / "out.xlf")}) {
      SCOPED_TRACE(std::string(c.attribute) + command);
      const CommandResult r = Bounded(Program() + command);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(bad.string() + ":2:"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.range), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "out.exe"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out.xlf"));
}

unsigned ModeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The target keeps an existing target's mode; a new one gets the source's
// permission bits under the umask and never a privilege bit. The document
// honours the umask, or keeps an existing document's mode.
TEST(HostileEnvironmentTest, TargetsAndDocumentsTakeSafeModes) {
  const std::filesystem::path folder = testsupport::FreshFolder("modes");
  const auto doc = Extracted(folder);
  struct Case {
    unsigned source;
    const char* umask;
    unsigned existingTarget;  // 0: no target yet
    unsigned expected;
  };
  const Case cases[] = {
      {0777, "022", 0, 0755}, {04755, "022", 0, 0755}, {02755, "022", 0, 0755}, {01777, "077", 0, 0700},
      {0444, "022", 0, 0444}, {0755, "022", 0600, 0600}, {04755, "022", 0640, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " " + c.umask + " " + std::to_string(c.existingTarget));
    ASSERT_EQ(::chmod((folder / "dialogs.exe").c_str(), c.source), 0);
    const auto target = folder / "target.exe";
    std::filesystem::remove(target);
    if (c.existingTarget) {
      std::filesystem::copy_file(folder / "dialogs.exe", target);
      ASSERT_EQ(::chmod(target.c_str(), c.existingTarget), 0);
    }
    const CommandResult r = Bounded("sh -c " + ShellQuote(std::string("umask ") + c.umask + "; exec " + Program() +
                                                          " merge " + Q(doc) + " -o " + Q(target) +
                                                          " --language 0x407"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ModeOf(target), c.expected);
  }
  ASSERT_EQ(::chmod((folder / "dialogs.exe").c_str(), 0755), 0);
  const std::string extract = Program() + " extract " + Q(folder / "dialogs.exe") + " -o " + Q(folder / "new.vqd");
  CommandResult r = Bounded("sh -c " + ShellQuote("umask 077; exec " + extract));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ModeOf(folder / "new.vqd"), 0600u);
  ASSERT_EQ(::chmod((folder / "new.vqd").c_str(), 0640), 0);
  r = Bounded("sh -c " + ShellQuote("umask 022; exec " + extract));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ModeOf(folder / "new.vqd"), 0640u);
}

// The names of everything in `folder` and below.
std::vector<std::string> Contents(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(item.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A run interrupted by SIGINT, SIGTERM or SIGHUP removes its temporary files
// before it ends. The signal is sent as soon as a temporary file stands in
// the run's folder or its temporary folder. The run is slowed so as to be
// seen there: its trace goes to a FIFO whose buffer is full, which the test
// empties a page at a time; a run that still ends first is run again.
TEST(HostileEnvironmentTest, AnInterruptedRunRemovesItsTemporaryFiles) {
  const std::filesystem::path folder = testsupport::FreshFolder("interrupted");
  const auto doc = Extracted(folder, "dialogs_controls.exe");
  const std::string program = (testsupport::BinaryFolder() / "quorvane").string();
  const std::string binary = (folder / "dialogs_controls.exe").string();
  struct Run {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Run runs[] = {
      {"merge", {"merge", doc.string(), "-o", (folder / "target.exe").string(), "--language", "0x407"}},
      {"extract", {"extract", binary, "-o", (folder / "new.vqd").string()}},
      {"scan", {"scan", binary}},
  };
  const std::vector<std::string> before = Contents(folder);
  // What the folder holds besides its files before the run and the run's
  // own result: a result renamed into place just before the signal came is
  // whole, and no temporary file.
  const auto leftovers = [&] {
    std::vector<std::string> names;
    for (const std::string& name : Contents(folder))
      if (name != "target.exe" && name != "new.vqd") names.push_back(name);
    return names;
  };
  for (const Run& run : runs) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(run.name) + " " + strsignal(signal));
      bool caught = false;
      for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        const std::filesystem::path temporaryFolder = testsupport::FreshFolder("interrupted-tmp");
        const auto fifo = temporaryFolder.string() + ".fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opened for reading and writing, so that neither end waits for the other.
        const int trace = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(trace, 0);
        char page[4096] = {};
        while (::write(trace, page, sizeof page) > 0) {
        }
        const int capacity = ::fcntl(trace, F_GETPIPE_SZ);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          setenv("QUORVANE_TRACE", fifo.c_str(), 1);
          setenv("TMPDIR", temporaryFolder.c_str(), 1);
          std::vector<char*> argv{const_cast<char*>("quorvane")};
          for (const std::string& a : run.arguments) argv.push_back(const_cast<char*>(a.c_str()));
          argv.push_back(nullptr);
          execv(program.c_str(), argv.data());
          _exit(127);
        }
        int status = 0;
        bool ended = false;
        for (int step = 0; step < 200000; ++step) {
          if (leftovers() != before || !std::filesystem::is_empty(temporaryFolder)) {
            ::kill(child, signal);
            break;
          }
          if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
          }
          if (int queued = 0; ::ioctl(trace, FIONREAD, &queued) == 0 && queued >= capacity)
            (void)!::read(trace, page, sizeof page);
        }
        if (!ended) {
          ASSERT_EQ(waitpid(child, &status, 0), child);
        }
        ::close(trace);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          // Done before a temporary was seen: its results go, and it runs again.
          for (const std::string& name : Contents(folder))
            if (std::find(before.begin(), before.end(), name) == before.end()) std::filesystem::remove(folder / name);
          continue;
        }
        caught = true;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(leftovers(), before);
        EXPECT_EQ(Contents(temporaryFolder), std::vector<std::string>{});
        for (const char* result : {"target.exe", "new.vqd"}) std::filesystem::remove(folder / result);
      }
      EXPECT_TRUE(caught) << "the run never had a temporary file when looked at";
    }
  }
}

bool OnlyThese(const std::filesystem::path& folder, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return Contents(folder) == names;
}

// A full disk, a file size limit and a name made too long by the update
// file's prefix each fail the merge with their own cause, leaving no target
// and no temporary file.
TEST(HostileEnvironmentTest, FailuresOfTheFileSystemNameTheirTrueCause) {
  auto run = [&](const std::filesystem::path& doc, const std::filesystem::path& target, const std::string& before) {
    return Bounded("sh -c " + ShellQuote(before + "exec " + Program() + " merge " + Q(doc) + " -o " + Q(target) +
                                         " --language 0x407"));
  };
  {
    ScratchMount mount("full-disk", "256k");
    REQUIRE_MOUNT(mount);
    const auto doc = Extracted(mount.Folder());
    RunCommand("dd if=/dev/zero of=" + Q(mount.Folder() / "filler") + " bs=4k 2>/dev/null");
    const CommandResult r = run(doc, mount.Folder() / "target.exe", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("There is not enough space on the disk"), std::string::npos) << r.err;
    EXPECT_TRUE(OnlyThese(mount.Folder(), {"dialogs.exe", "dialogs.exe.vqd", "filler"}));
  }
  const std::filesystem::path folder = testsupport::FreshFolder("true-cause");
  const auto doc = Extracted(folder);
  // The limit is in blocks of 1024 bytes; the binary is larger.
  CommandResult r = run(doc, folder / "target.exe", "ulimit -f 4; ");
  EXPECT_EQ(r.status, 1) << "killed by SIGXFSZ when 153";
  EXPECT_NE(r.err.find("The file size exceeds the limit"), std::string::npos) << r.err;
  EXPECT_TRUE(OnlyThese(folder, {"dialogs.exe", "dialogs.exe.vqd"}));

  const std::string longName = std::string(240, 'n') + ".exe";
  std::filesystem::copy_file(folder / "dialogs.exe", folder / longName);
  const auto longDoc = folder / "long.vqd";
  r = RunCommand(Program() + " extract " + Q(folder / longName) + " -o " + Q(longDoc));
  ASSERT_EQ(r.status, 0) << r.err;
  r = run(longDoc, folder / "target.exe", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The filename or extension is too long"), std::string::npos) << r.err;
  EXPECT_TRUE(OnlyThese(folder, {"dialogs.exe", "dialogs.exe.vqd", longName, "long.vqd"}));
}

// A document cut short while merge reads it (it is mapped, being large) is
// reported as changed, not a crash with SIGBUS. The merge is held at its
// first trace line, written to a full FIFO, while the document is cut.
TEST(HostileEnvironmentTest, ADocumentCutShortDuringAMergeIsReportedAsChanged) {
  const std::filesystem::path folder = testsupport::FreshFolder("cut-short");
  const auto doc = Extracted(folder);
  {
    std::string text = Read(doc);
    text.insert(text.rfind("</document>"), "<!--" + std::string(3 << 20, 'x') + "-->");
    std::ofstream(doc, std::ios::binary | std::ios::trunc) << text;
  }
  const auto fifo = folder / "trace.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int trace = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(trace, 0);
  char page[4096] = {};
  while (::write(trace, page, sizeof page) > 0) {
  }
  const std::string program = (testsupport::BinaryFolder() / "quorvane").string();
  const std::string target = (folder / "target.exe").string();
  const int err = ::open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("QUORVANE_TRACE", fifo.c_str(), 1);
    ::dup2(err, STDERR_FILENO);
    execl(program.c_str(), "quorvane", "merge", doc.c_str(), "-o", target.c_str(), "--language", "0x407",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(err);
  // Held once it waits in the write of its trace.
  const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
  bool held = false;
  for (int step = 0; step < 5000 && !held; ++step) {
    held = Read(wchan).find("pipe_write") != std::string::npos;
    if (!held) ::usleep(1000);
  }
  ASSERT_TRUE(held);
  // Cut at a page boundary: the pages past the new end then fault.
  std::filesystem::resize_file(doc, 1 << 20);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) {
    if (::read(trace, page, sizeof page) <= 0) ::usleep(1000);
  }
  ::close(trace);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string message = Read(folder / "stderr");
  EXPECT_NE(message.find(doc.string() + ": the file changed while it was being read"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(OnlyThese(folder, {"dialogs.exe", "dialogs.exe.vqd", "trace.fifo", "stderr"}));
}

// A hostile registry file is refused whole, quickly and without a crash
// (a key 200000 levels deep overflowed the stack), and left as it is; the
// same shapes just within the limits are read.
TEST(HostileEnvironmentTest, AHostileRegistryFileIsRefusedWithinLinearTime) {
  const std::filesystem::path folder = testsupport::FreshFolder("hostile-registry");
  std::filesystem::copy_file(testsupport::Fixture("x86", "dialogs.exe"), folder / "dialogs.exe");
  auto deep = [](std::size_t levels) {
    std::string path = "[HKEY_CLASSES_ROOT";
    for (std::size_t i = 0; i < levels; ++i) path += "\\k";
    return path + "]\n";
  };
  auto value = [](std::size_t bytes) { return "[HKEY_CLASSES_ROOT\\v]\n@=\"" + std::string(bytes, 'x') + "\"\n"; };
  struct Case {
    const char* name;
    std::string hive;
    bool refused;
  };
  const Case cases[] = {
      {"deep", deep(200000), true},
      {"just-deep-enough", deep(512), false},
      {"one-level-too-deep", deep(513), true},
      {"huge-value", value(8 << 20), true},
      {"value-at-the-limit", value(1 << 20), false},
      {"long-key-name", "[HKEY_CLASSES_ROOT\\" + std::string(256, 'k') + "]\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path registry = testsupport::FreshFolder("hostile-registry-hive");
    std::ofstream(registry / "HKEY_CLASSES_ROOT.reg", std::ios::binary) << c.hive;
    const CommandResult r = Bounded("env QUORVANE_REGISTRY=" + Q(registry) + " " + Program() + " extract " +
                                    Q(folder / "dialogs.exe") + " -o " + Q(folder / "out.vqd"));
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("cannot read the registry file " + (registry / "HKEY_CLASSES_ROOT.reg").string()),
                std::string::npos)
          << r.err;
      EXPECT_TRUE(Read(registry / "HKEY_CLASSES_ROOT.reg") == c.hive) << "the refused file was rewritten";
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
    }
  }
}

// File names that are no valid text in the ANSI code page (UTF-8 here) go
// to the file system as the bytes given: source, document and target.
TEST(HostileEnvironmentTest, FileNamesThatAreNotTextReachTheFileSystemAsGiven) {
  const std::filesystem::path folder = testsupport::FreshFolder("byte-names");
  const std::string source = "d\xFFx.exe", doc = "d\xFE\xC3.vqd", target = "t\xED\xA0\x80.exe";
  std::filesystem::copy_file(testsupport::Fixture("x86", "dialogs.exe"), folder / source);
  CommandResult r = RunCommand(Program() + " extract " + Q(folder / source) + " -o " + Q(folder / doc));
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCommand(Program() + " merge " + Q(folder / doc) + " -o " + Q(folder / target) + " --language 0x407");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(OnlyThese(folder, {source, doc, target}));
}

}  // namespace
