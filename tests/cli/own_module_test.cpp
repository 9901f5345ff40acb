// The program uses its own module whatever the registry holds: an entry of
// another build or of a module that has gone is registered again, a module
// or registry that fails is named with the reason, and first runs started
// together on an empty registry all find the registration whole.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "frame/Components.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// Quoted for the shell, ready to stand as an argument.
std::string Binary() {
  return ShellQuote(testsupport::Fixture("x86", "dialogs.exe").string());
}

// `quorvane extract` of a small fixture with the registry in `registry`.
testsupport::CommandResult Extract(const fs::path& registry, const fs::path& document,
                                   const std::string& program = testsupport::QuorvaneProgram()) {
  // The assignment before the command sets the registry for that one process and leaves the test's
  // own environment unchanged. `program` is inserted as it stands, so a caller has to quote its
  // path.
  return RunCommand("QUORVANE_REGISTRY=" + ShellQuote(registry.string()) + " " + program + " extract " + Binary() +
                    " -o " + ShellQuote(document.string()));
}

// Reads the module path straight from the registry folder, without running the program. A missing
// entry gives an empty string.
std::string ParserModule(const fs::path& registry) {
  return platform::Registry(registry.string())
      .QueryString(platform::Hive::ClassesRoot,
                   "CLSID\\" + frame::kClsidWin32BinaryParser.ToString() + "\\InprocServer32", "")
      .value_or("");
}

// The unnamed stream is closed at the end of the statement, so the text is on disk before a
// program is started.
void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

// Each case starts from a whole registration and then changes nothing but the module paths, so the
// path alone has to trigger the new registration.
TEST(OwnModuleTest, AnEntryOfAnotherModuleOrOfOneThatHasGoneIsRegisteredAgain) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> otherModule;  // made in the folder
  };
  // The first path leads to no file. The second leads to an existing file with the right name but
  // other content, so neither existence nor the file name is enough for an entry to be accepted.
  const Case cases[] = {
      {"a module that has gone", [](const fs::path& f) { return (f / "old-build/Quorvane.so").string(); }},
      {"another file", [](const fs::path& f) {
         Write(f / "Quorvane.so", "not a module");
         return (f / "Quorvane.so").string();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = testsupport::FreshFolder("own-module");
    const fs::path registry = folder / "registry";
    ASSERT_EQ(RunCommand("QUORVANE_REGISTRY=" + ShellQuote(registry.string()) + " " + testsupport::QuorvaneProgram() + " register").status,
              0);
    const std::string other = c.otherModule(folder);
    platform::Registry entries(registry.string());
    // All components are redirected, so no entry that is still right can help the run. SetString
    // gives 0 on success.
    for (const frame::ComponentInfo& component : frame::kComponents)
      ASSERT_EQ(entries.SetString(platform::Hive::ClassesRoot,
                                  "CLSID\\" + component.clsid.ToString() + "\\InprocServer32", "", other),
                0);
    const auto result = Extract(registry, folder / "app.vqd");
    EXPECT_EQ(result.status, 0) << result.err;
    // Compares the files themselves, not the spelling of their paths, so another path to the same
    // module would also match.
    EXPECT_TRUE(fs::equivalent(ParserModule(registry), testsupport::BinaryFolder() / "Quorvane.so"));
  }
}

TEST(OwnModuleTest, AModuleOrRegistryThatFailsIsNamedWithTheReason) {
  struct Case {
    const char* name;
    // Prepares the folder; gives the registry folder.
    std::function<fs::path(const fs::path&)> prepare;
    // The piece of the error output to look for. It is built from the folder because the messages
    // contain full paths.
    std::function<std::string(const fs::path&)> expected;
    bool ownCopy = false;  // the program copied beside a module that does not load
  };
  const Case cases[] = {
      {"a damaged hive file",
       [](const fs::path& f) {
         fs::create_directories(f / "registry");
         // The section line lacks its closing bracket, which has to be reported as a corrupt
         // database and not taken for an empty registry.
         Write(f / "registry/HKEY_CLASSES_ROOT.reg", "[HKEY_CLASSES_ROOT\\unterminated\n");
         return f / "registry";
       },
       [](const fs::path& f) {
         return "cannot read the registry file " + (f / "registry/HKEY_CLASSES_ROOT.reg").string() +
                ": The configuration registry database is corrupt";
       }},
      {"a hive file that is a folder",
       [](const fs::path& f) {
         // A folder stands where the hive file belongs. The expected text ends after the colon, so
         // the system's own wording of the reason is left open.
         fs::create_directories(f / "registry/HKEY_CLASSES_ROOT.reg");
         return f / "registry";
       },
       [](const fs::path& f) {
         return "cannot read the registry file " + (f / "registry/HKEY_CLASSES_ROOT.reg").string() + ": ";
       }},
      {"a registry folder that cannot be made",
       [](const fs::path& f) {
         // A plain file takes the place of the parent folder, so the registry folder cannot be
         // created whatever rights the test runs with.
         Write(f / "file", "");
         return f / "file/registry";
       },
       [](const fs::path& f) { return "in the registry folder " + (f / "file/registry").string() + " failed ("; }},
      {"a module that does not load",
       [](const fs::path& f) {
         // 256 bytes are more than an ELF header needs, so the loader complains about the header's
         // content and not about a file that is too short.
         Write(f / "Quorvane.so", std::string(256, 'x'));
         return f / "registry";
       },
       [](const fs::path& f) {
         return "cannot load the component module " + (f / "Quorvane.so").string() +
                ": " + (f / "Quorvane.so").string() + ": invalid ELF header; `quorvane register` registers";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = testsupport::FreshFolder("failing-module");
    const fs::path registry = c.prepare(folder);
    std::string program = testsupport::QuorvaneProgram();
    if (c.ownCopy) {
      // The program is copied, not linked, so that its own folder is the test folder, where the
      // module that does not load lies. The platform library can stay a link to the built one.
      fs::copy_file(testsupport::BinaryFolder() / "quorvane", folder / "quorvane");
      fs::create_symlink(testsupport::BinaryFolder() / "libqv_platform.so", folder / "libqv_platform.so");
      program = ShellQuote((folder / "quorvane").string());
    }
    const auto result = Extract(registry, folder / "app.vqd", program);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.expected(folder)), std::string::npos) << result.err;
    // A general complaint about a missing registration would hide the real cause, so it must not
    // appear beside the named reason.
    EXPECT_EQ(result.err.find("is not registered"), std::string::npos) << result.err;
  }
}

// Eight first runs at once on an empty registry, again and again: each
// finds either no registration (and writes it whole) or a whole one.
TEST(OwnModuleTest, FirstRunsStartedTogetherOnAnEmptyRegistryAllSucceed) {
  constexpr int kRounds = 25;
  for (int round = 0; round < kRounds; ++round) {
    // A new folder for each round makes the registry absent again; 25 rounds of 8 runs give 200
    // first runs.
    const fs::path folder = testsupport::FreshFolder("first-runs");
    std::string script;
    for (int run = 0; run < 8; ++run) {
      const std::string err = ShellQuote((folder / ("run" + std::to_string(run) + ".err")).string());
      // Each run is a background subshell with its own error file. A non-zero exit status is
      // appended there, so a run that fails without a message still leaves a trace.
      script += "(QUORVANE_REGISTRY=" + ShellQuote((folder / "registry").string()) + " " + testsupport::QuorvaneProgram() + " extract " +
                Binary() + " -o " + ShellQuote((folder / ("run" + std::to_string(run) + ".vqd")).string()) + " 2>" +
                err + " || echo \"exit status $?\" >>" + err + ") & ";
    }
    // `wait` holds the shell until all eight runs have ended; before that the error files could be
    // incomplete. The pattern stands outside the quotes so that the shell expands it.
    script += "wait; cat " + ShellQuote(folder.string()) + "/*.err";
    const auto result = RunCommand(script);
    // Empty output means that all eight runs ended with status 0 and wrote no error. The first
    // round that breaks this ends the test, and the output shows what was reported.
    ASSERT_EQ(result.out, "") << "round " << round;
  }
}

}  // namespace
