// What the exchange tests share: the program, and the document of a fixture
// binary as `quorvane extract` writes it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/document/DocumentReader.h"
#include "tests/support/TestEnvironment.h"

namespace exchangetest {

inline std::string Program() {
  return testsupport::ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

/// Runs `quorvane ARGUMENTS` (already quoted for the shell).
inline testsupport::CommandResult Quorvane(const std::string& arguments) {
  return testsupport::RunCommand(Program() + " " + arguments);
}

inline std::string Q(const std::filesystem::path& path) {
  return testsupport::ShellQuote(path.string());
}

/// Extracts `binary` into `folder`, returning the document's path.
inline std::filesystem::path ExtractTo(const std::filesystem::path& binary, const std::filesystem::path& folder) {
  const std::filesystem::path doc = folder / (binary.filename().string() + ".vqd");
  const testsupport::CommandResult result = Quorvane("extract " + Q(binary) + " -o " + Q(doc));
  EXPECT_EQ(result.status, 0) << result.err;
  return doc;
}

/// The document of the x64 fixture `name` ("menus.exe").
inline host::CBilingualDocument FixtureDocument(const std::string& name, const std::string& arch = "x64") {
  const std::filesystem::path folder = testsupport::FreshFolder("doc-" + arch + "-" + name);
  return host::LoadDocument(ExtractTo(testsupport::Fixture(arch, name), folder).string());
}

}  // namespace exchangetest
