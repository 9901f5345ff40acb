// Binaries that carry their texts in several languages: extract refuses to
// mix them and takes the one asked for (with the neutral resources); merge
// rewrites only that language, or with --add writes the translation beside
// it, and every resource of the other languages stays byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

#include "host/document/DocumentReader.h"
#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;

constexpr std::uint16_t kNeutral = 0, kGerman = 1031, kEnglish = 1033, kFrench = 1036, kItalian = 1040;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

testsupport::CommandResult Extract(const fs::path& binary, const fs::path& doc, const std::string& extra = "") {
  return RunCommand(Program() + " extract " + ShellQuote(binary.string()) + " -o " + ShellQuote(doc.string()) + extra);
}

bool IsHandledType(const platform::ResourceId& type) {
  if (!type.isNumber()) return false;
  const auto t = type.number();
  return t == 4 || t == 5 || t == 6 || t == 16 || t == 240;
}

// Every resource of a binary by (type, name, language), with its bytes.
using ResourceKey = std::tuple<std::string, std::string, std::uint16_t>;
std::map<ResourceKey, std::vector<std::uint8_t>> Resources(const fs::path& file) {
  std::map<ResourceKey, std::vector<std::uint8_t>> resources;
  auto image = platform::PeImage::Open(file.string());
  EXPECT_TRUE(image) << file;
  if (!image) return resources;
  for (const auto& r : image->AllResources()) {
    auto data = image->Data(*image->Find(r.type, r.name, r.language));
    resources[{r.type.toString(), r.name.toString(), r.language}] = {data.begin(), data.end()};
  }
  return resources;
}

// The handled resources of `file` counted by language.
std::map<std::uint16_t, int> HandledByLanguage(const fs::path& file) {
  std::map<std::uint16_t, int> counts;
  auto image = platform::PeImage::Open(file.string());
  for (const auto& r : image->AllResources())
    if (IsHandledType(r.type)) ++counts[r.language];
  return counts;
}

// Every resource of `before` under a language not in `changed` is in `after`
// with the same bytes.
void ExpectOthersByteForByte(const fs::path& before, const fs::path& after, std::vector<std::uint16_t> changed) {
  const auto old = Resources(before);
  const auto now = Resources(after);
  std::size_t compared = 0;
  for (const auto& [key, bytes] : old) {
    if (std::find(changed.begin(), changed.end(), std::get<2>(key)) != changed.end()) continue;
    auto found = now.find(key);
    ASSERT_NE(found, now.end()) << "lost " << std::get<0>(key) << "/" << std::get<1>(key) << "/" << std::get<2>(key);
    EXPECT_EQ(found->second, bytes) << std::get<0>(key) << "/" << std::get<1>(key) << "/" << std::get<2>(key);
    ++compared;
  }
  EXPECT_GT(compared, 0u);
}

TEST(SourceLanguageTest, ExtractRefusesSeveralLanguagesAndListsThem) {
  fs::path folder = testsupport::FreshFolder("languages-refused");
  for (const char* arch : {"x86", "x64"}) {
    const fs::path doc = folder / (std::string(arch) + ".vqd");
    testsupport::CommandResult r = Extract(testsupport::Fixture(arch, "languages_three.exe"), doc);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* expected : {"3 languages", "1031 (0x0407, de-DE): 3 resources", "1033 (0x0409, en-US): 3 resources",
                                 "1036 (0x040C, fr-FR): 3 resources", "0 (neutral): 1 resource", "--source-language"})
      EXPECT_NE(r.err.find(expected), std::string::npos) << expected << " in " << r.err;
    EXPECT_FALSE(fs::exists(doc));
  }
}

TEST(SourceLanguageTest, ExtractTakesTheChosenLanguageWithTheNeutralResources) {
  fs::path folder = testsupport::FreshFolder("languages-extract");
  const fs::path doc = folder / "de.vqd";
  testsupport::CommandResult r =
      Extract(testsupport::Fixture("x64", "languages_three.exe"), doc, " --source-language 0x407");
  ASSERT_EQ(r.status, 0) << r.err;
  const host::CBilingualDocument document = host::LoadDocument(doc.string());
  EXPECT_EQ(document.sourceLanguage, kGerman);
  const std::string text = Text(doc);
  for (const char* present : {"Einstellungen", "Speichern", "Beenden", "Sample program"})
    EXPECT_NE(text.find(present), std::string::npos) << present;
  for (const char* absent : {"Settings", "Parametres", "Enregistrer", "Quitter"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;

  // A language the binary does not carry is named, with those it does.
  r = Extract(testsupport::Fixture("x64", "languages_three.exe"), folder / "it.vqd", " --source-language 1040");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no resource under the language 1040"), std::string::npos) << r.err;
}

// Merge of the German document under Italian: replacing German, or with
// --add beside it; English and French untouched either way.
TEST(SourceLanguageTest, MergeRewritesOnlyTheDocumentsLanguage) {
  fs::path folder = testsupport::FreshFolder("languages-merge");
  for (const char* arch : {"x86", "x64"}) {
    const fs::path source = testsupport::Fixture(arch, "languages_three.exe");
    const fs::path doc = folder / (std::string(arch) + ".vqd");
    ASSERT_EQ(Extract(source, doc, " --source-language 1031").status, 0);
    for (bool add : {false, true}) {
      SCOPED_TRACE(std::string(arch) + (add ? " --add" : ""));
      const fs::path target = folder / (std::string(arch) + (add ? "-add" : "") + ".exe");
      testsupport::CommandResult r = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                                ShellQuote(target.string()) + " --language 1040" +
                                                (add ? " --add" : ""));
      ASSERT_EQ(r.status, 0) << r.err;
      std::map<std::uint16_t, int> expected = {{kEnglish, 3}, {kFrench, 3}, {kItalian, 4}};
      if (add) {
        expected[kGerman] = 3;
        expected[kNeutral] = 1;
        ExpectOthersByteForByte(source, target, {});
      } else {
        ExpectOthersByteForByte(source, target, {kGerman, kNeutral});
      }
      EXPECT_EQ(HandledByLanguage(target), expected);
      // The Italian resources are the German texts.
      r = Extract(target, folder / "again.vqd", " --source-language 1040");
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(Text(folder / "again.vqd").find("Einstellungen"), std::string::npos);
    }
  }
}

// A real binary with its translations: one language rewritten, the others
// byte for byte as they were.
TEST(SourceLanguageTest, ARealMultilingualBinaryKeepsItsOtherLanguages) {
  const fs::path source = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/comctl32.dll";
  if (!fs::exists(source)) GTEST_SKIP() << "no real PE binaries installed (Debian package wine64)";
  fs::path folder = testsupport::FreshFolder("languages-real");
  testsupport::CommandResult r = Extract(source, folder / "refused.vqd");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--source-language"), std::string::npos) << r.err;
  const fs::path doc = folder / "comctl32.vqd";
  r = Extract(source, doc, " --source-language 1033");
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " + ShellQuote((folder / "t.dll").string()) +
                 " --language 1040");
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectOthersByteForByte(source, folder / "t.dll", {kEnglish, kNeutral, kItalian});
  EXPECT_EQ(HandledByLanguage(folder / "t.dll").count(kEnglish), 0u);
}

}  // namespace
