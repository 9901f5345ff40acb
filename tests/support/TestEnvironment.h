// What every test binary shares: a private registry folder and event log
// for the run, and where the fixtures and the built program are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// The folder of this test run (removed at the end of the run).
const std::filesystem::path& RunFolder();
/// A fresh, empty folder inside the run folder.
std::filesystem::path FreshFolder(const std::string& name);
/// The compiled fixture `name` (e.g. "dialogs.exe") for `arch` ("x86" or "x64").
std::filesystem::path Fixture(const std::string& arch, const std::string& name);
/// The folder of the built program and component module.
std::filesystem::path BinaryFolder();
/// The built quorvane program, quoted for the shell.
std::string QuorvaneProgram();
/// The PE binaries (.dll, .exe) of the wine64 package's x86-64 folder,
/// sorted: the real-world binaries the tests use; empty when it is not
/// installed.
std::vector<std::filesystem::path> WineBinaries();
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

/// The independent resource decoder's `same-texts` check (tests/support/
/// resdecode.py): whether every handled resource of `source` stands in
/// `target` once, under `language`, with the same decoded content. With a
/// `sourceLanguage`, only the resources under it or the neutral language go
/// to `language`; the others must stand unchanged under their own. The
/// output names each difference.
CommandResult SameTexts(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::uint16_t language, std::optional<std::uint16_t> sourceLanguage = std::nullopt);

/// Whether the process `pid` runs (an ended one that nobody has reaped yet
/// does not).
bool ProcessRunning(int pid);
/// Waits up to two seconds for the process `pid` to end; whether it did.
bool ProcessEndsSoon(int pid);

}  // namespace testsupport
