// The image reader over the compiled fixtures: entries, flags, identifiers,
// languages and code pages, menu headers, and the failures of opening.

#include <gtest/gtest.h>

#include <fstream>

#include "frame/Exceptions.h"
#include "image/CResourceParserImpl.h"
#include "image/LanguageText.h"
#include "model/menus/CMenuResource.h"
#include "platform/EventLog.h"
#include "platform/LastError.h"
#include "tests/support/TestEnvironment.h"

namespace {

using image::CResourceParserImpl;
using model::ResourceKind;

// The image reader is run over small executables and its list of resources is compared row by row.
// The order of calls matters: InitialiseParserSettings opens the file, EnumerateResources fills
// Resources(), and then GetResourceBuffer and GetSizeofResource can be asked about an entry.
// Enumerate wraps the first two steps and returns plain rows, so a comparison also pins the order
// of the entries. Later tests cover failures, which arrive as an exception or as a status with an
// event log entry, and the mapping from language to code page.
struct Row {
  ResourceKind kind;
  std::string id;
  std::uint16_t language;
  std::uint32_t codePage;
  std::uint32_t firstOfKind;
  std::uint32_t lastOfKind;
  // Compares all six fields, so a wrong first or last flag fails a test just as a wrong identifier
  // does.
  friend bool operator==(const Row&, const Row&) = default;
  // Lets GoogleTest print a row that differs; the kind appears as its number.
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << static_cast<int>(r.kind) << " " << r.id << " " << r.language << " cp" << r.codePage << " first "
              << r.firstOfKind << " last " << r.lastOfKind;
  }
};

// EXPECT is used because ASSERT cannot stand in a function that returns a value, so enumeration is
// still attempted after a failed open. The rows are copies and outlive the local reader.
std::vector<Row> Enumerate(const std::filesystem::path& file) {
  CResourceParserImpl reader;
  EXPECT_EQ(reader.InitialiseParserSettings(std::u16string(file.u16string())), frame::S_OK);
  reader.EnumerateResources();
  std::vector<Row> rows;
  for (const auto& r : reader.Resources())
    rows.push_back({r->Kind(), r->identifierText, r->language, r->codePage, r->firstOfKind, r->lastOfKind});
  return rows;
}

class FixtureTest : public testing::TestWithParam<std::string> {
 protected:
  // The test parameter chooses the architecture whose fixture is opened.
  std::filesystem::path File(const std::string& name) { return testsupport::Fixture(GetParam(), name); }
};

TEST_P(FixtureTest, StringTablesUnderTwoLanguagesKeepTheirLanguageAndCodePage) {
  // Two dialogs, then string blocks 1 (English and Russian), 2 and 3.
  std::vector<Row> expected = {
      {ResourceKind::Dialog, "101", 0x0409, 1252, 1, 0},    {ResourceKind::Dialog, "102", 0x0409, 1252, 0, 1},
      {ResourceKind::StringTable, "1", 0x0409, 1252, 1, 0}, {ResourceKind::StringTable, "1", 0x0419, 1251, 0, 0},
      {ResourceKind::StringTable, "2", 0x0409, 1252, 0, 0}, {ResourceKind::StringTable, "3", 0x0409, 1252, 0, 1},
  };
  // The first and last flags count per kind, not per language. Block 1 appears twice: the English
  // one is the first string table, while the Russian one is neither first nor last, because blocks
  // 2 and 3 follow it.
  EXPECT_EQ(Enumerate(File("strings_two_languages.exe")), expected);
  EXPECT_EQ(Enumerate(File("strings_two_languages.dll")), expected);
}

// Named entries stand before numbered ones in a PE resource directory, so ABOUTBOX is the first
// dialog and 101 the last.
TEST_P(FixtureTest, NamedAndNumberedDialogsKeepTheirIdentifierText) {
  std::vector<Row> expected = {{ResourceKind::Dialog, "ABOUTBOX", 0x0409, 1252, 1, 0},
                               {ResourceKind::Dialog, "101", 0x0409, 1252, 0, 1}};
  EXPECT_EQ(Enumerate(File("dialogs.exe")), expected);
}

TEST_P(FixtureTest, KindsWithoutTextsAreLeftOut) {
  // The manifest (24) and the named raw data (10) are not listed.
  std::vector<Row> expected = {{ResourceKind::Dialog, "200", 0x0407, 1252, 1, 1},
                               {ResourceKind::VersionInfo, "1", 0x0407, 1252, 1, 1},
                               {ResourceKind::DialogInit, "200", 0x0407, 1252, 1, 1}};
  // Each kind occurs once in this file, so every row is both the first and the last of its kind.
  EXPECT_EQ(Enumerate(File("version_dlginit.exe")), expected);
}

TEST_P(FixtureTest, MenuHeadersAreReadDuringEnumeration) {
  CResourceParserImpl reader;
  ASSERT_EQ(reader.InitialiseParserSettings(File("menus.exe").u16string()), frame::S_OK);
  reader.EnumerateResources();
  ASSERT_EQ(reader.Resources().size(), 2u);
  // The cast is unchecked and relies on this fixture listing only menus. The named menu comes
  // before the numbered one, hence index 0 for the extended menu.
  const auto& extended = static_cast<const model::CMenuResource&>(*reader.Resources()[0]);
  const auto& standard = static_cast<const model::CMenuResource&>(*reader.Resources()[1]);
  EXPECT_EQ(extended.identifierText, "CONTEXTMENU");
  EXPECT_TRUE(extended.IsExtended());
  EXPECT_EQ(extended.headerOffset, 4);
  EXPECT_EQ(standard.identifierText, "100");
  EXPECT_FALSE(standard.IsExtended());
  EXPECT_EQ(standard.headerSize, 0);
}

TEST_P(FixtureTest, ResourceDataMatchesTheEnumeratedSize) {
  CResourceParserImpl reader;
  ASSERT_EQ(reader.InitialiseParserSettings(File("version_dlginit.exe").u16string()), frame::S_OK);
  reader.EnumerateResources();
  for (const auto& r : reader.Resources()) {
    // Returns 0 on success. ResourceData() takes no argument and reflects the latest call, so its
    // size is checked before the next entry is loaded.
    ASSERT_EQ(reader.GetResourceBuffer(*r), 0) << r->identifierText;
    EXPECT_EQ(reader.ResourceData().size(), r->size);
    EXPECT_EQ(reader.GetSizeofResource(*r), r->size);
  }
  // The dialog init table begins with the combo box's control identifier.
  ASSERT_EQ(reader.GetResourceBuffer(*reader.Resources()[2]), 0);
  ASSERT_GE(reader.ResourceData().size(), 2u);
  // The identifier is a little-endian word: 300 is 0x012C, stored as 0x2C and 0x01, and 44 + 256
  // gives 300.
  EXPECT_EQ(reader.ResourceData()[0] | (reader.ResourceData()[1] << 8), 300);
}

// Runs every FixtureTest case once per architecture, against the same expected rows.
INSTANTIATE_TEST_SUITE_P(Architectures, FixtureTest, testing::Values("x86", "x64"));

TEST(ResourceParserTest, AMissingPathRaisesIOExceptionFromInitialiseParserSettings) {
  CResourceParserImpl reader;
  // EXPECT_THROW would only check the type; the caught exception is needed here for its message,
  // class and operation.
  try {
    reader.InitialiseParserSettings(u"/no/such/folder/app.exe");
    FAIL() << "no exception";
  } catch (const frame::IOException& e) {
    EXPECT_STREQ(e.what(),
                 "Source file not found, make sure the source file is present in the following path.\n"
                 "('/no/such/folder/app.exe'.)");
    EXPECT_EQ(e.ClassName(), "CResourceParserImpl");
    EXPECT_EQ(e.OperationName(), "IsFileExist");
  }
}

TEST(ResourceParserTest, AMissingPathFailsInitialiseParserWithAccessDeniedAndAnEvent) {
  // Other tests may have written to the same log. Reading from its present size leaves just the
  // entries this test causes.
  std::uint64_t start = platform::EventLog::CurrentSize(testsupport::EventLogFile().string());
  CResourceParserImpl reader;
  // Here a missing path gives a status, whereas InitialiseParserSettings throws for it.
  EXPECT_EQ(reader.InitialiseParser(u"/no/such/app.exe"), frame::E_ACCESSDENIED);
  std::vector<platform::EventEntry> entries =
      platform::EventLog::ReadEntries(testsupport::EventLogFile().string(), start);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].strings.at(0), "The system cannot find the path specified.\r\n");
}

TEST(ResourceParserTest, AFileThatIsNotAnImageFailsWithTheBadFormatMessage) {
  std::filesystem::path file = testsupport::FreshFolder("not-pe") / "notes.exe";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the reader opens it. Its 19 bytes begin with the MZ signature but are too few for
  // a 64-byte DOS header.
  std::ofstream(file) << "MZ but nothing more";
  std::uint64_t start = platform::EventLog::CurrentSize(testsupport::EventLogFile().string());
  CResourceParserImpl reader;
  // The file exists, so there is no IOException; the bad format is reported through the status and
  // the log.
  EXPECT_EQ(reader.InitialiseParserSettings(file.u16string()), frame::E_ACCESSDENIED);
  std::vector<platform::EventEntry> entries =
      platform::EventLog::ReadEntries(testsupport::EventLogFile().string(), start);
  ASSERT_EQ(entries.size(), 1u);
  // The %1 of the system message is expected to stay unreplaced.
  EXPECT_EQ(entries[0].strings.at(0), "%1 is not a valid Win32 application.\r\n");
}

TEST(ResourceParserTest, LookingUpAResourceThatIsGoneFails) {
  CResourceParserImpl reader;
  ASSERT_EQ(reader.InitialiseParserSettings(testsupport::Fixture("x64", "dialogs.exe").u16string()), frame::S_OK);
  reader.EnumerateResources();
  // Taken by reference so that the change below reaches the reader's own entry, which then names a
  // language the file lacks.
  auto& entry = *reader.Resources()[0];
  entry.language = 0x0407;  // no German dialog in the file
  EXPECT_EQ(reader.GetResourceBuffer(entry), 1);
  // The same missing resource is reported in two ways: the buffer call returns 1, the size call
  // throws.
  EXPECT_THROW(reader.GetSizeofResource(entry), frame::Win32FilterException);
}

// A language identifier and the ANSI code page expected for it, where 0 means that there is none.
struct CodePageCase {
  std::uint16_t language;
  std::uint32_t codePage;
};

class CodePageFromLanguageTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageFromLanguageTest, IsTheLanguagesAnsiCodePage) {
  EXPECT_EQ(image::CodePageFromLanguage(GetParam().language), GetParam().codePage);
}

INSTANTIATE_TEST_SUITE_P(Languages, CodePageFromLanguageTest,
                         testing::Values(CodePageCase{0x0409, 1252}, CodePageCase{0x0419, 1251},
                                         CodePageCase{0x0411, 932}, CodePageCase{0x0804, 936},
                                         CodePageCase{0x041E, 874}, CodePageCase{0x042A, 1258},
                                         // Unicode-only: no code page of its own.
                                         CodePageCase{0x0439, 0},
                                         // Unknown to the system.
                                         CodePageCase{0x1234, 0}));

TEST(LanguageTextTest, ConvertsInTheLanguagesCodePage) {
  EXPECT_EQ(image::ToNarrowForLanguage(0x0419, u"\u041E\u043A"), "\xCE\xEA");
  EXPECT_EQ(image::ToWideForLanguage(0x0419, "\xCE\xEA"), u"\u041E\u043A");
  // Code page 1252 has no Cyrillic O. A best-fit conversion could give the Latin letter that looks
  // the same, but a question mark is expected.
  EXPECT_EQ(image::ToNarrowForLanguage(0x0409, u"\u041E"), "?") << "no best-fit fallback";
}

}  // namespace
