// Merges that must lose nothing and change nothing: resources after the last
// markup of a document, alerts that happen to name an error, and the texts
// whose characters the markup could read two ways ("%", "&&", a shortcut's
// second tab), translated or not, checked with the independent decoder.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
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

// The decoder's `flat` lines of `file` for the texts: "TYPE/NAME/LANGUAGE/PATH"
// -> the JSON value.
std::map<std::string, std::string> DecodedTexts(const std::filesystem::path& file) {
  testsupport::CommandResult r =
      testsupport::RunCommand("python3 " + ShellQuote(std::string(QUORVANE_SOURCE_DIR) + "/tests/support/resdecode.py") +
                              " flat " + ShellQuote(file.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    if (key.ends_with("/text") || key.ends_with("/title") || key.ends_with("/caption")) values[key] = line.substr(eq + 3);
  }
  return values;
}

// Every label of the fixture, untranslated and translated: the translation
// puts "Ü" before the first text of each segment but a shortcut's and keeps
// every tag, so each label comes back as the source with that one letter.
TEST(MergeExactTest, LabelsComeBackByteForByteWithWhatTheTranslatorKept) {
  const std::filesystem::path folder = testsupport::FreshFolder("exact");
  const std::filesystem::path source = testsupport::Fixture("x64", "merge_exact_texts.exe");
  const std::filesystem::path doc = folder / "exact.vqd";
  ASSERT_EQ(Quorvane("extract " + ShellQuote(source.string()) + " -o " + ShellQuote(doc.string())).status, 0);
  const std::string language = " --language " + std::to_string(kGerman);
  const std::filesystem::path untranslated = folder / "untranslated.exe";
  testsupport::CommandResult merged =
      Quorvane("merge " + ShellQuote(doc.string()) + " -o " + ShellQuote(untranslated.string()) + language);
  ASSERT_EQ(merged.status, 0) << merged.err;

  host::CBilingualDocument document = host::LoadDocument(doc.string());
  bool inShortcut = false;
  for (host::DocumentEvent& event : document.events) {
    if (const auto* tag = std::get_if<host::DocumentTag>(&event)) {
      if (tag->name == u"shortcut") inShortcut = tag->kind == host::DocumentTagKind::kStart;
    } else if (auto* segment = std::get_if<host::DocumentSegment>(&event); segment && !inShortcut) {
      host::SegmentPieces target = segment->source;
      for (host::SegmentPiece& piece : target)
        if (auto* text = std::get_if<host::DocumentText>(&piece)) {
          text->text = u"\u00DC" + text->text;
          break;
        }
      segment->target = target;
    }
  }
  host::SaveDocument(document, doc.string());
  const std::filesystem::path translated = folder / "translated.exe";
  merged = Quorvane("merge " + ShellQuote(doc.string()) + " -o " + ShellQuote(translated.string()) + language);
  ASSERT_EQ(merged.status, 0) << merged.err;

  struct Label {
    std::string key;
    std::string source;      // as the .rc source writes it, JSON
    std::string translated;  // JSON
  };
  const Label labels[] = {
      {"4/1/1031/items/0/items/0/text", R"("A\tB\tC")", R"("ÜA\tB\tC")"},
      {"4/1/1031/items/0/items/1/text", R"("&Open\tCtrl+O\tAlt+O")", R"("&ÜOpen\tCtrl+O\tAlt+O")"},
      {"4/1/1031/items/0/items/2/text", R"("Zoom 100%\tCtrl+%")", R"("ÜZoom 100%\tCtrl+%")"},
      {"4/1/1031/items/0/items/3/text", R"("Tab &&\tCtrl+&")", R"("ÜTab &&\tCtrl+&")"},
      {"5/101/1031/caption", R"("Zoom 100% && 50%%")", R"("ÜZoom 100% && 50%%")"},
      {"5/101/1031/controls/0/title", R"("Zoom: 100%")", R"("ÜZoom: 100%")"},
      {"5/101/1031/controls/1/title", R"("&Done: %d%% of 100%")", R"("&ÜDone: %d%% of 100%")"},
      {"5/101/1031/controls/2/title", R"("Load && &Save")", R"("ÜLoad && &Save")"},
      {"5/101/1031/controls/3/title", R"("No prefix && 50%")", R"("ÜNo prefix && 50%")"},
      {"6/1/1031/strings/1/text", R"("Zoom: 100%")", R"("ÜZoom: 100%")"},
      {"6/1/1031/strings/2/text", R"("Done: %d%% of %s")", R"("ÜDone: %d%% of %s")"},
      {"6/1/1031/strings/3/text", R"("Save && Exit")", R"("ÜSave && Exit")"},
      {"6/1/1031/strings/4/text", R"("Tom & Jerry && friends &&& more")", R"("ÜTom & Jerry && friends &&& more")"},
      {"6/1/1031/strings/5/text", R"("100%% sure, 50% maybe, %%%")", R"("Ü100%% sure, 50% maybe, %%%")"},
  };
  const auto before = DecodedTexts(untranslated);
  const auto after = DecodedTexts(translated);
  for (const Label& label : labels) {
    EXPECT_EQ(before.count(label.key) ? before.at(label.key) : "(missing)", label.source) << label.key;
    EXPECT_EQ(after.count(label.key) ? after.at(label.key) : "(missing)", label.translated) << label.key;
  }
}

}  // namespace
