// What every test binary shares: a private registry folder and event log
// for the run, and where the fixtures and the built program are.
#pragma once

#include <cstdint>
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

/// The independent resource decoder's `same-texts` check (tests/support/
/// resdecode.py): whether every handled resource of `source` stands in
/// `target` once, under `language`, with the same decoded content. The
/// output names each difference.
CommandResult SameTexts(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::uint16_t language);

}  // namespace testsupport
