// What a merge must neither lose nor spoil, end to end through `quorvane`:
// combo-box items written in the code page of the target language (an empty
// item among them), a menu whose header is of neither form, and a resource
// whose data lies outside the image, which every command must refuse by
// name instead of leaving it out. The merged binaries are decoded here from
// their raw resource bytes, without the module.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kMenuType = 4;
constexpr std::uint16_t kStringType = 6;
constexpr std::uint16_t kDialogInitType = 240;
constexpr std::uint16_t kEnglish = 0x409;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

testsupport::CommandResult Quorvane(const std::string& arguments) {
  return RunCommand(Program() + " " + arguments);
}

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put16(Bytes& bytes, std::uint64_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::uint64_t at, std::uint32_t value) {
  Put16(bytes, at, static_cast<std::uint16_t>(value));
  Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Where resource `type`/`name` of `binary` stands: its data entry and data.
platform::ResourceEntryInfo Locate(const fs::path& binary, std::uint16_t type, std::uint16_t name) {
  const auto image = platform::PeImage::Open(binary.string());
  if (image)
    for (const platform::ResourceEntryInfo& info : image->AllResources())
      if (info.type == platform::ResourceId(type) && info.name == platform::ResourceId(name)) return info;
  ADD_FAILURE() << binary << " has no resource " << type << "/" << name;
  return {};
}

// The raw data of the only resource `type`/`name` of `binary`, with its language.
std::optional<std::pair<std::uint16_t, Bytes>> RawResource(const fs::path& binary, std::uint16_t type,
                                                           const platform::ResourceId& name) {
  const auto image = platform::PeImage::Open(binary.string());
  if (!image) return std::nullopt;
  std::optional<std::pair<std::uint16_t, Bytes>> found;
  for (const platform::ResourceEntryInfo& info : image->AllResources()) {
    if (!(info.type == platform::ResourceId(type) && info.name == name)) continue;
    if (found) {
      ADD_FAILURE() << "resource " << type << "/" << name.toString() << " stands twice";
      return std::nullopt;
    }
    const auto data = image->Data(*image->Find(info.type, info.name, info.language));
    found.emplace(info.language, Bytes(data.begin(), data.end()));
  }
  return found;
}

fs::path Extract(const fs::path& binary, const fs::path& folder) {
  const fs::path doc = folder / (binary.filename().string() + ".vqd");
  testsupport::CommandResult r = Quorvane("extract " + ShellQuote(binary.string()) + " -o " + ShellQuote(doc.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  return doc;
}

testsupport::CommandResult Merge(const fs::path& doc, const fs::path& target, int language) {
  return Quorvane("merge " + ShellQuote(doc.string()) + " -o " + ShellQuote(target.string()) + " --language " +
                  std::to_string(language));
}

// A dialog init resource of records {id, message, length, 0, data}, closed by a zero word.
Bytes DialogInitRecords(std::uint16_t control, std::uint16_t message, const std::vector<Bytes>& items) {
  Bytes out;
  for (const Bytes& item : items) {
    for (std::uint16_t word : {control, message, static_cast<std::uint16_t>(item.size()), std::uint16_t{0}}) {
      out.push_back(static_cast<std::uint8_t>(word));
      out.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    out.insert(out.end(), item.begin(), item.end());
  }
  out.insert(out.end(), {0, 0});
  return out;
}

// The segments of the document in order, each with the texts of its source;
// `translate` gives the target of every segment that has text.
template <class Translate>
std::vector<host::SegmentPieces> TranslateDocument(const fs::path& doc, Translate translate) {
  host::CBilingualDocument document = host::LoadDocument(doc.string());
  std::vector<host::SegmentPieces> targets;
  for (auto& event : document.events) {
    auto* segment = std::get_if<host::DocumentSegment>(&event);
    if (!segment) continue;
    host::SegmentPieces target = segment->source;
    for (auto& piece : target)
      if (auto* text = std::get_if<host::DocumentText>(&piece); text && !text->text.empty())
        text->text = translate(text->text);
    segment->target = target;
    targets.push_back(target);
  }
  host::SaveDocument(document, doc.string());
  return targets;
}

std::vector<host::SegmentPieces> Sources(const fs::path& doc) {
  std::vector<host::SegmentPieces> sources;
  for (const auto& event : host::LoadDocument(doc.string()).events)
    if (const auto* segment = std::get_if<host::DocumentSegment>(&event)) sources.push_back(segment->source);
  return sources;
}

// --- Combo-box items ---------------------------------------------------------

// The fixture's combo box holds an empty item, "red" and "green" (CB_ADDSTRING).
const platform::ResourceId kColours(u"COLOURS");
constexpr std::uint16_t kComboId = 1001;
constexpr std::uint16_t kAddString = 0x0143;

TEST(MergeKeepsResourcesTest, ComboItemsAreWrittenInTheCodePageOfTheTargetLanguage) {
  struct Case {
    int language;
    std::u16string red, green;
    Bytes redBytes, greenBytes;  // in the language's code page, terminator included
  };
  const Case cases[] = {
      {1049,
       u"Красный",
       u"Зелёный",
       {0xCA, 0xF0, 0xE0, 0xF1, 0xED, 0xFB, 0xE9, 0},
       {0xC7, 0xE5, 0xEB, 0xB8, 0xED, 0xFB, 0xE9, 0}},
      {1032,
       u"Κόκκινο",
       u"Πράσινο",
       {0xCA, 0xFC, 0xEA, 0xEA, 0xE9, 0xED, 0xEF, 0},
       {0xD0, 0xF1, 0xDC, 0xF3, 0xE9, 0xED, 0xEF, 0}},
      {1041, u"赤", u"緑", {0x90, 0xD4, 0}, {0x97, 0xCE, 0}},
  };
  const fs::path folder = testsupport::FreshFolder("combo-code-pages");
  for (const char* arch : {"x86", "x64"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(arch) + " language " + std::to_string(c.language));
      const fs::path doc = Extract(testsupport::Fixture(arch, "dlginit_code_pages.exe"), folder);
      // Every text becomes one of the language; the items their colours.
      const std::vector<host::SegmentPieces> targets = TranslateDocument(doc, [&](const std::u16string& text) {
        if (text == u"red") return c.red;
        if (text == u"green") return c.green;
        return c.red + u" " + text;
      });
      const fs::path target = folder / ("merged-" + std::to_string(c.language) + ".exe");
      testsupport::CommandResult r = Merge(doc, target, c.language);
      ASSERT_EQ(r.status, 0) << r.err;

      const auto items = RawResource(target, kDialogInitType, kColours);
      ASSERT_TRUE(items);
      EXPECT_EQ(items->first, c.language);
      EXPECT_EQ(items->second, DialogInitRecords(kComboId, kAddString, {{0}, c.redBytes, c.greenBytes}));
      // The menu, the dialog and the string read back as translated.
      EXPECT_EQ(Sources(Extract(target, folder)), targets);
    }
  }
}

TEST(MergeKeepsResourcesTest, AnItemTheTargetCodePageCannotHoldFailsTheMergeNamingIt) {
  const fs::path folder = testsupport::FreshFolder("combo-lost-letters");
  const fs::path doc = Extract(testsupport::Fixture("x64", "dlginit_code_pages.exe"), folder);
  TranslateDocument(doc, [](const std::u16string& text) { return text == u"green" ? u"緑" : text; });
  const fs::path target = folder / "greek.exe";
  testsupport::CommandResult r = Merge(doc, target, 1032);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: Item 3 of control id = '1001' (dialog resource id = COLOURS) holds characters that "
                       "code page 1253, the code page of the target language, cannot hold."),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(target));
}

TEST(MergeKeepsResourcesTest, AnEmptyItemLeftAsItWasComesBackAsItWas) {
  const fs::path folder = testsupport::FreshFolder("combo-empty-item");
  for (const char* arch : {"x86", "x64"}) {
    SCOPED_TRACE(arch);
    const fs::path source = testsupport::Fixture(arch, "dlginit_code_pages.exe");
    const fs::path target = folder / (std::string(arch) + "-merged.exe");
    testsupport::CommandResult r = Merge(Extract(source, folder), target, 1049);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto before = RawResource(source, kDialogInitType, kColours);
    const auto after = RawResource(target, kDialogInitType, kColours);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->second,
              DialogInitRecords(kComboId, kAddString, {{0}, {'r', 'e', 'd', 0}, {'g', 'r', 'e', 'e', 'n', 0}}));
    EXPECT_EQ(after->first, 1049);
    EXPECT_EQ(after->second, before->second);
  }
}

// --- A menu of neither form --------------------------------------------------

TEST(MergeKeepsResourcesTest, AMenuOfNeitherFormIsWrittenBackAsReadOrTheMergeFailsNamingIt) {
  const fs::path folder = testsupport::FreshFolder("menu-odd-header");
  const fs::path source = folder / "menus.exe";
  Bytes bytes = ReadAll(testsupport::Fixture("x64", "menus.exe"));
  // Menu 100 is a standard menu; its first word becomes 2.
  const platform::ResourceEntryInfo menu = Locate(testsupport::Fixture("x64", "menus.exe"), kMenuType, 100);
  Put16(bytes, menu.fileOffset, 2);
  WriteAll(source, bytes);
  const auto read = RawResource(source, kMenuType, platform::ResourceId(std::uint16_t{100}));
  ASSERT_TRUE(read);

  const fs::path untranslated = folder / "untranslated.exe";
  testsupport::CommandResult r = Merge(Extract(source, folder), untranslated, 1031);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto written = RawResource(untranslated, kMenuType, platform::ResourceId(std::uint16_t{100}));
  ASSERT_TRUE(written) << "the menu is in the merged binary";
  EXPECT_EQ(written->first, 1031);
  EXPECT_EQ(written->second, read->second);

  // Its translation cannot be written into it: the merge says so.
  const fs::path doc = Extract(source, folder);
  TranslateDocument(doc, [](const std::u16string& text) { return text + u" (de)"; });
  const fs::path translated = folder / "translated.exe";
  r = Merge(doc, translated, 1031);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: The menu 100 cannot be written with its translation: its header (first word 2)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(translated));
}

// --- Data outside the image --------------------------------------------------

TEST(MergeKeepsResourcesTest, AResourceWhoseDataLiesOutsideTheImageFailsEveryCommandByName) {
  const fs::path folder = testsupport::FreshFolder("data-outside");
  const fs::path sound = testsupport::Fixture("x64", "forward_six_blocks.exe");
  const fs::path binary = folder / "six.exe";
  fs::copy_file(sound, binary);
  // The document of the sound binary, for the merge below.
  const fs::path doc = Extract(binary, folder);
  // Block 5 stands in the second batch of four; its data now lies far
  // outside the file.
  Bytes bytes = ReadAll(binary);
  Put32(bytes, Locate(sound, kStringType, 5).dataEntryOffset, 0x7FFF0000);
  WriteAll(binary, bytes);
  const std::string named = "the resource 5 of type 6, language 1033, cannot be loaded";

  const fs::path failedDoc = folder / "failed.vqd";
  testsupport::CommandResult r =
      Quorvane("extract " + ShellQuote(binary.string()) + " -o " + ShellQuote(failedDoc.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("An Error has occured during opening the Executable file..!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(failedDoc));

  // The events stop after the first batch: blocks 1 to 4, then the end.
  r = Quorvane("events " + ShellQuote(binary.string()));
  EXPECT_EQ(r.status, 1);
  for (int block = 1; block <= 4; ++block)
    EXPECT_NE(r.out.find("String of block " + std::to_string(block)), std::string::npos) << block;
  EXPECT_EQ(r.out.find("String of block 6"), std::string::npos);
  EXPECT_NE(r.out.find(R"({"event":"EndOfInput"})"), std::string::npos);

  r = Quorvane("scan " + ShellQuote(binary.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("rejected: The selected file appears to be of an invalid or unsupported format "
                       "(Failed to load one or more resource(s))."),
            std::string::npos)
      << r.out << r.err;

  const fs::path target = folder / "merged.exe";
  r = Merge(doc, target, 1031);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: The source binary cannot be converted: " + named), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
