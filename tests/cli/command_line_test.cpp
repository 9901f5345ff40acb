// Every command's options through the one parser: --option=value, `--`
// before operands that look like options, -h and --help, `quorvane help
// COMMAND`, and usage errors that point to the command's help.

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::QuorvaneProgram;
using testsupport::RunCommand;
using testsupport::ShellQuote;

const char* const kCommands[] = {"extract", "merge",  "verify", "preview", "events",   "resources", "scan",
                                 "export",  "import", "pseudo", "stats",   "update",   "register", "unregister"};

TEST(CommandLineTest, EveryCommandShowsItsHelpWithHAndHelpAndThroughHelpCommand) {
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const auto byHelp = RunCommand(QuorvaneProgram() + " help " + command);
    ASSERT_EQ(byHelp.status, 0) << byHelp.err;
    EXPECT_EQ(byHelp.out.rfind(std::string("Usage: quorvane ") + command, 0), 0u) << byHelp.out;
    for (const char* option : {" -h", " --help", " x -h"}) {
      const auto result = RunCommand(QuorvaneProgram() + " " + command + option);
      EXPECT_EQ(result.status, 0) << option;
      EXPECT_EQ(result.out, byHelp.out) << option;
    }
  }
  EXPECT_EQ(RunCommand(QuorvaneProgram() + " help nonsense").status, 2);
}

TEST(CommandLineTest, OptionsTakeTheirValueAfterAnEqualsSignAndDoubleDashEndsThem) {
  const fs::path folder = testsupport::FreshFolder("command-line");
  // An operand that looks like an option, given after --.
  fs::copy_file(testsupport::Fixture("x86", "dialogs.exe"), folder / "-app.exe");
  const std::string in = "cd " + ShellQuote(folder.string()) + " && " + QuorvaneProgram();
  const char* const steps[] = {
      " extract --output=app.vqd -- -app.exe",
      " merge --language=0x407 app.vqd --output=app.de.exe",
      " verify --json app.vqd --source=-app.exe",
      " resources --json -- -app.exe",
      " scan -- -app.exe",
      " export --output=app.po --language=0x407 app.vqd",
      " pseudo --expand=40 --output=pseudo.vqd app.vqd",
  };
  for (const char* step : steps) {
    const auto result = RunCommand(in + step + " >/dev/null");
    EXPECT_EQ(result.status, 0) << step << "\n" << result.err;
  }
  EXPECT_TRUE(fs::exists(folder / "app.de.exe"));
  EXPECT_TRUE(fs::exists(folder / "pseudo.vqd"));
}

TEST(CommandLineTest, UsageErrorsPointToTheCommandsHelp) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"merge --bogus a.vqd", "merge: unknown option --bogus"},
      {"merge --bogus=1 a.vqd", "merge: unknown option --bogus"},
      {"extract -x a.exe", "extract: unknown option -x"},
      {"merge a.vqd -o", "merge: --output needs a value"},
      {"merge a.vqd --language", "merge: --language needs a value"},
      {"scan --json=yes a.exe", "scan: --json takes no value"},
      {"resources a.exe b.exe", "resources: only one FILE may be given"},
      {"register extra", "register: takes no arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto result = RunCommand(QuorvaneProgram() + " " + c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    const std::string command(c.arguments, std::string(c.arguments).find(' '));
    EXPECT_NE(result.err.find("Try 'quorvane " + command + " --help'."), std::string::npos) << result.err;
  }
}

}  // namespace
