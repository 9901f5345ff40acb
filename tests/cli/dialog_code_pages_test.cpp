// Combo-box items in two code pages, end to end through `quorvane`: the
// fixture's 600 dialogs stand alternately in English (1252) and Russian
// (1251), and every item begins with the byte 0xE9. Each item must be read
// with the code page of its own dialog init data, the same way on every
// run; a merge into one language writes them in that language's code page.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/document/DocumentReader.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

constexpr std::size_t kDialogs = 600;
constexpr std::size_t kItemsPerDialog = 6;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The fixture's dialogs 1001, 1011, ... are English, 1002, 1012, ... Russian.
bool IsRussian(std::uint16_t dialogId) { return dialogId % 10 == 2; }

// "éa" ... "éf" for an English dialog, "йa" ... "йf" for a Russian one.
std::vector<std::u16string> ExpectedItems(std::uint16_t dialogId) {
  std::vector<std::u16string> items;
  for (std::size_t k = 0; k < kItemsPerDialog; ++k)
    items.push_back(std::u16string(1, IsRussian(dialogId) ? u'\u0439' : u'\u00E9') + char16_t(u'a' + k));
  return items;
}

// The item texts of every dialog of a document, by dialog id: the sources of
// the segments between <item> and </item>.
std::map<std::uint16_t, std::vector<std::u16string>> DocumentItems(const host::CBilingualDocument& document) {
  static const std::u16string kDialogStart = u"<dialog id=\"";
  std::map<std::uint16_t, std::vector<std::u16string>> items;
  std::uint16_t dialog = 0;
  bool inItem = false;
  for (const host::DocumentEvent& event : document.events) {
    if (const auto* tag = std::get_if<host::DocumentTag>(&event)) {
      if (tag->kind == host::DocumentTagKind::kStart && tag->text.starts_with(kDialogStart)) {
        dialog = 0;
        for (std::size_t i = kDialogStart.size(); i < tag->text.size() && tag->text[i] != u'"'; ++i)
          dialog = static_cast<std::uint16_t>(dialog * 10 + (tag->text[i] - u'0'));
      }
      if (tag->name == u"item") inItem = tag->kind == host::DocumentTagKind::kStart;
    } else if (const auto* segment = std::get_if<host::DocumentSegment>(&event); segment && inItem) {
      std::u16string text;
      for (const host::SegmentPiece& piece : segment->source)
        if (const auto* run = std::get_if<host::DocumentText>(&piece)) text += run->text;
      items[dialog].push_back(text);
    }
  }
  return items;
}


TEST(DialogCodePagesTest, ItemsKeepTheCodePageOfTheirOwnDialog) {
  const std::filesystem::path source = testsupport::Fixture("x64", "dialogs_two_code_pages.exe");
  const std::filesystem::path folder = testsupport::FreshFolder("two-code-pages");

  // The same document on every run.
  constexpr int kRuns = 5;
  std::string first;
  for (int run = 0; run < kRuns; ++run) {
    const std::filesystem::path doc = folder / ("run" + std::to_string(run) + ".vqd");
    testsupport::CommandResult r =
        RunCommand(Program() + " extract " + ShellQuote(source.string()) + " -o " + ShellQuote(doc.string()) +
                   " --source-language 0x419");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = ReadFile(doc);
    if (run == 0)
      first = bytes;
    else
      EXPECT_TRUE(bytes == first) << "run " << run << " differs from run 0";
  }

  // The right letters: й in the Russian dialogs (and é in the English ones,
  // which the merge below leaves as they are).
  const std::filesystem::path doc = folder / "run0.vqd";
  const auto items = DocumentItems(host::LoadDocument(doc.string()));
  ASSERT_EQ(items.size(), kDialogs / 2);
  std::size_t wrong = 0;
  for (const auto& [dialog, texts] : items)
    if (texts != ExpectedItems(dialog) && wrong++ < 5) ADD_FAILURE() << "dialog " << dialog << ": wrong items";
  EXPECT_EQ(wrong, 0u) << "dialogs whose items were read with another code page";

  // Under one target language every item is written in its code page, in
  // which "й" has no place: the merge fails on the first Russian item and
  // writes nothing, where it used to keep the bytes that read "é" there.
  const std::filesystem::path target = folder / "merged.exe";
  testsupport::CommandResult merged = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                                 ShellQuote(target.string()) + " --language 0x409");
  EXPECT_EQ(merged.status, 1);
  EXPECT_NE(merged.err.find("Item 1 of control id = '1001' (dialog resource id = 1002) holds characters that code "
                            "page 1252, the code page of the target language, cannot hold."),
            std::string::npos)
      << merged.err;
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
