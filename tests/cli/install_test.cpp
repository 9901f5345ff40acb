// The installation: `cmake --install` into a fresh prefix gives a program
// that finds its own module and previewer there and registers them on its
// first run, a manual page and a bash completion.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// Installs the build once into a fresh prefix with `cmake --install`, then runs what landed there
// through the shell, as a user would. The suite setup does the install and keeps its path and
// result in two static pointers; the setup of each test stops that test when the install failed. A
// test that runs the installed program gives it a registry and event log in a folder of its own,
// so the first run has to register the module by itself. The expected paths come from the build's
// `QUORVANE_*` macros.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class InstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both statics are set here, before the first test, because `SetUp` and the path helpers
    // dereference them without a null check.
    prefix_ = new fs::path(testsupport::FreshFolder("install") / "prefix");
    // Standard output is dropped, while the error text stays in the result for the message in
    // `SetUp`.
    install_ = new testsupport::CommandResult(RunCommand(ShellQuote(QUORVANE_CMAKE_COMMAND) + " --install " +
                                                         ShellQuote(QUORVANE_BUILD_DIR) + " --prefix " +
                                                         ShellQuote(prefix_->string()) + " >/dev/null"));
  }
  static void TearDownTestSuite() {
    delete prefix_;
    delete install_;
  }
  // A fatal failure in `SetUp` makes the framework skip the test body, so a broken install is
  // reported with its own error text and not as a row of missing files.
  void SetUp() override { ASSERT_EQ(install_->status, 0) << install_->err; }

  // The macro must hold a relative path: joining an absolute one with `/` would discard the
  // prefix.
  static fs::path ModuleFolder() { return *prefix_ / QUORVANE_INSTALL_MODULEDIR; }
  // The installed program with its own empty registry and event log.
  static std::string Installed(const fs::path& folder) {
    // Assignments written before the program's name hold for that one command, so the test process
    // keeps its own environment. Callers append the subcommand after a space.
    return "QUORVANE_REGISTRY=" + ShellQuote((folder / "registry").string()) + " QUORVANE_EVENTLOG=" +
           ShellQuote((folder / "events.log").string()) + " " + ShellQuote((*prefix_ / "bin/quorvane").string());
  }

  static fs::path* prefix_;
  static testsupport::CommandResult* install_;
};

fs::path* InstallTest::prefix_ = nullptr;
testsupport::CommandResult* InstallTest::install_ = nullptr;

TEST_F(InstallTest, EveryPartStandsInItsFolder) {
  // The checks do not stop at the first failure, so one run names each missing part.
  for (const fs::path& part : {*prefix_ / "bin/quorvane", ModuleFolder() / "Quorvane.so",
                               ModuleFolder() / "VistrelApp/Vistrel.exe",
                               *prefix_ / "share/bash-completion/completions/quorvane"})
    EXPECT_TRUE(fs::is_regular_file(part)) << part;
  EXPECT_TRUE(fs::is_regular_file(*prefix_ / "share/doc/Quorvane/README.md"));
  // Nothing of the build tree is needed: the libraries come from the prefix.
  const auto libraries = RunCommand("ldd " + ShellQuote((*prefix_ / "bin/quorvane").string()));
  ASSERT_EQ(libraries.status, 0);
  const std::string marker = "libqv_platform.so => ";
  const std::size_t at = libraries.out.find(marker);
  ASSERT_NE(at, std::string::npos) << libraries.out;
  // In a line such as `libqv_platform.so => /p/lib/libqv_platform.so (0x7f00)` the marker is 21
  // characters long; the path starts right after it and ends before the next space.
  const std::size_t from = at + marker.size();
  const fs::path platform = libraries.out.substr(from, libraries.out.find(' ', from) - from);
  // Both sides are resolved first, since a library found through a link or a `..` step is the same
  // file under another spelling.
  EXPECT_EQ(fs::weakly_canonical(platform), fs::weakly_canonical(ModuleFolder() / "libqv_platform.so"));
  // The path is quoted for the inner bash and the whole script again for the outer shell.
  // `complete -p` fails for a name without a completion, so sourcing a file that registers nothing
  // does not pass.
  const auto completion =
      RunCommand("bash -c " + ShellQuote("source " + ShellQuote((*prefix_ / "share/bash-completion/completions/quorvane")
                                                                     .string()) +
                                         " && complete -p quorvane"));
  EXPECT_EQ(completion.status, 0) << completion.err;
}

TEST_F(InstallTest, TheInstalledProgramExtractsMergesAndPreviewsWithAnEmptyRegistry) {
  const fs::path folder = testsupport::FreshFolder("installed-run");
  const fs::path document = folder / "app.vqd", target = folder / "app.de.exe";
  const std::string binary = testsupport::Fixture("x86", "preview_cases.exe").string();
  auto result = RunCommand(Installed(folder) + " extract " + ShellQuote(binary) + " -o " + ShellQuote(document.string()));
  ASSERT_EQ(result.status, 0) << result.err;
  // The first run registered the installed module, not the build tree's.
  const std::string hive = ReadText(folder / "registry/HKEY_CLASSES_ROOT.reg");
  EXPECT_NE(hive.find((ModuleFolder() / "Quorvane.so").string()), std::string::npos) << hive;
  EXPECT_EQ(hive.find(QUORVANE_BIN_DIR), std::string::npos) << hive;

  // The merge reuses the same folder, so it runs with the registry that the extraction has just
  // filled.
  result = RunCommand(Installed(folder) + " merge " + ShellQuote(document.string()) + " -o " +
                      ShellQuote(target.string()) + " --language 0x407");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_regular_file(target));

  // The preview writer finds the installed previewer beside the module.
  int line = 0;
  {
    std::ifstream in(document);
    std::string text;
    // Lines count from 1 because `--at` receives this number. With several matches the last one
    // wins, and with none `line` keeps its 0, which the assertion below rejects.
    for (int n = 1; std::getline(in, text); ++n)
      if (text.find("dialog id=\"101\"") != std::string::npos) line = n;
  }
  ASSERT_GT(line, 0);
  const fs::path preview = folder / "preview.exe";
  result = RunCommand(Installed(folder) + " preview " + ShellQuote(document.string()) + " --language 0x407 --at " +
                      std::to_string(line) + " -o " + ShellQuote(preview.string()));
  ASSERT_EQ(result.status, 0) << result.err;
  // The first output line is taken as the path of the page; without a line break the whole output
  // is used.
  const fs::path page = result.out.substr(0, result.out.find('\n'));
  // The page may appear after the command has returned, so the test polls for it: 200 rounds of 10
  // ms, about two seconds at most, ending as soon as the file exists.
  for (int i = 0; i < 200 && !fs::exists(page); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(page)) << page;
}

TEST_F(InstallTest, TheManualPageReadsWithMan) {
#ifndef QUORVANE_MANUAL
  GTEST_SKIP() << "help2man was not found when the build was configured: no manual page";
#else
  const fs::path page = *prefix_ / "share/man/man1/quorvane.1";
  ASSERT_TRUE(fs::is_regular_file(page));
  // The fixed width keeps line wrapping independent of the terminal, `col -b` removes overstrikes,
  // and `tr` squeezes runs of blanks and tabs into one space, so that the phrases below can be
  // found as plain text.
  const auto man = RunCommand("MANWIDTH=100 man -l " + ShellQuote(page.string()) + " | col -b | tr -s ' \\t' '  '");
  ASSERT_EQ(man.status, 0) << man.err;
  for (const char* text : {"quorvane - make Windows binaries translatable", "merge DOC -o TARGET [--language LCID]", "QUORVANE_REGISTRY", "quorvane help COMMAND"})
    EXPECT_NE(man.out.find(text), std::string::npos) << text << "\n" << man.out;
#endif
}

}  // namespace
