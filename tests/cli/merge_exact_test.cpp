// Merges that must lose nothing and change nothing: resources after the last
// markup of a document, alerts that happen to name an error.

#include <gtest/gtest.h>

#include <map>

#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

constexpr std::uint16_t kGerman = 0x0407;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

testsupport::CommandResult Quorvane(const std::string& arguments) {
  return RunCommand(Program() + " " + arguments);
}

// Extracts `source` and merges the untouched document into `target`.
testsupport::CommandResult ExtractAndMerge(const std::filesystem::path& source, const std::filesystem::path& target) {
  const std::filesystem::path doc = target.string() + ".vqd";
  testsupport::CommandResult extracted =
      Quorvane("extract " + ShellQuote(source.string()) + " -o " + ShellQuote(doc.string()));
  if (extracted.status != 0) return extracted;
  return Quorvane("merge " + ShellQuote(doc.string()) + " -o " + ShellQuote(target.string()) + " --language " +
             std::to_string(kGerman));
}

bool IsHandledType(const platform::ResourceId& type) {
  return type.isNumber() && (type.number() == 4 || type.number() == 5 || type.number() == 6 ||
                             type.number() == 16 || type.number() == 240);
}

// The handled resources of `file` as (type/name) → the languages they stand under.
std::map<std::string, std::vector<std::uint16_t>> HandledLanguages(const std::filesystem::path& file) {
  auto image = platform::PeImage::Open(file.string());
  EXPECT_TRUE(image) << file;
  std::map<std::string, std::vector<std::uint16_t>> languages;
  if (!image) return languages;
  for (const auto& r : image->AllResources())
    if (IsHandledType(r.type)) languages[r.type.toString() + "/" + r.name.toString()].push_back(r.language);
  return languages;
}

TEST(MergeExactTest, ResourcesAfterTheLastMarkupStandOnceUnderTheTargetLanguage) {
  // The stub's dialogs have no text and its version block nothing to
  // translate, so its document holds no markup at all; so does the one of
  // the binary whose only resource is such a version block.
  const std::filesystem::path folder = testsupport::FreshFolder("after-markup");
  for (const char* arch : {"x86", "x64"}) {
    for (const char* name : {"merge_installer_stub.exe", "merge_version_only.exe"}) {
      const std::filesystem::path source = testsupport::Fixture(arch, name);
      const std::filesystem::path target = folder / (std::string(arch) + "-" + name);
      SCOPED_TRACE(source.string());
      testsupport::CommandResult merged = ExtractAndMerge(source, target);
      ASSERT_EQ(merged.status, 0) << merged.err;
      const auto before = HandledLanguages(source);
      const auto after = HandledLanguages(target);
      ASSERT_FALSE(before.empty());
      EXPECT_EQ(after.size(), before.size());
      for (const auto& [resource, languages] : after)
        EXPECT_EQ(languages, std::vector<std::uint16_t>{kGerman}) << resource;
      testsupport::CommandResult scanned = Quorvane("scan " + ShellQuote(target.string()));
      EXPECT_EQ(scanned.status, 0) << scanned.out << scanned.err;
    }
  }
}

TEST(MergeExactTest, AnAlertThatNamesAnErrorDoesNotStopTheMerge) {
  // The one message of the conversion is the alert about the shortcut
  // "Ctrl+Error" that two entries share.
  const std::filesystem::path folder = testsupport::FreshFolder("alert");
  const std::filesystem::path target = folder / "menus.exe";
  testsupport::CommandResult merged = ExtractAndMerge(testsupport::Fixture("x64", "menus_error_shortcut.exe"), target);
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_NE(merged.err.find("Alert: Shortcut key 'Ctrl+Error' string has been duplicated"), std::string::npos)
      << merged.err;
  EXPECT_EQ(HandledLanguages(target).size(), 1u);
}

}  // namespace
