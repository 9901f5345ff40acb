// What every test binary shares: a private registry folder and event log
// for the run, and where the fixtures and the built program are.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

/// The folder of this test run (removed at the end of the run).
const std::filesystem::path& RunFolder();
/// A fresh, empty folder inside the run folder.
std::filesystem::path FreshFolder(const std::string& name);
/// The compiled fixture `name` (e.g. "dialogs.exe") for `arch` ("x86" or "x64").
std::filesystem::path Fixture(const std::string& arch, const std::string& name);
/// The folder of the built program and component module.
std::filesystem::path BinaryFolder();
/// The event log file of this run.
std::filesystem::path EventLogFile();

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};
/// Runs `command` through the shell, capturing both streams.
CommandResult RunCommand(const std::string& command);
/// `text` quoted for the shell.
std::string ShellQuote(const std::string& text);

/// Whether the process `pid` runs (an ended one that nobody has reaped yet
/// does not).
bool ProcessRunning(int pid);
/// Waits up to two seconds for the process `pid` to end; whether it did.
bool ProcessEndsSoon(int pid);

}  // namespace testsupport
