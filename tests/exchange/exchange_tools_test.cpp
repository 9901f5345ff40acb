// Export and import through the translators' own tools: XLIFF files that
// the OASIS schemas accept and translate-toolkit reads, filled as a CAT
// tool fills them and merged into the binary; PO files that gettext checks
// and merges, and whose counts pocount agrees with. A tool that is not
// installed skips its test with the reason.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/document/DocumentWriter.h"
#include "tests/exchange/ExchangeFixtures.h"

namespace {

using exchangetest::Q;
using exchangetest::Quorvane;
using testsupport::RunCommand;

// Only the schema files that this Debian package installs are used, none of its PHP code.
constexpr const char* kSchemaPackage = "php-symfony-translation";

// The shell's own lookup decides, by its exit status. The name goes into the command unquoted, so
// it must be a plain program name.
bool Installed(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null").status == 0;
}

// The bytes are taken unchanged, so two results can be compared to show that a file was not
// touched. A missing file reads as empty text.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a command started next reads it.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs a Python script over a file, in place: the script sees the text as
// `s` and leaves the new text in `s`.
void EditWithPython(const std::filesystem::path& file, const std::string& script) {
  // The script is stored beside the file it edits, for example strings.xlf.edit.py next to
  // strings.xlf.
  const std::filesystem::path program = file.string() + ".edit.py";
  // The encoding is named so that the result does not depend on the locale of the machine. The re
  // module is imported for the scripts that are passed in.
  WriteText(program, "import re,sys\np=sys.argv[1]\ns=open(p,encoding='utf-8').read()\n" + script +
                         "\nopen(p,'w',encoding='utf-8').write(s)\n");
  const auto result = RunCommand("python3 " + Q(program) + " " + Q(file));
  // A failed assertion leaves only this helper, not the test that called it. The failure is still
  // recorded there.
  ASSERT_EQ(result.status, 0) << result.err;
}

// The OASIS schemas, laid out as they import one another, with a catalog
// that finds the XML namespace's schema without the network.
struct Schemas {
  std::filesystem::path folder, catalog;
  // Empty when the schemas are ready for use; otherwise the reason for skipping, and the two paths
  // are empty.
  std::string skip;
};

// Looks the schemas up in the package's file list, copies them to a fresh folder in the layout
// their imports expect, and writes the catalog. Anything missing is returned as a reason and not
// as a failure, so the caller must look at skip before it validates.
Schemas FindSchemas() {
  Schemas schemas;
  if (!Installed("xmllint")) return {{}, {}, "xmllint (libxml2-utils) is not installed"};
  // If the package is not installed the error text is dropped and the list is empty, which the
  // count below turns into a skip.
  const auto listed = RunCommand(std::string("dpkg -L ") + kSchemaPackage + " 2>/dev/null | grep -E '/(xliff-core-2.0|xliff-core-1.2-strict|xml)\\.xsd$'");
  // Keyed by file name, so a schema listed in two places counts once and a count of three means
  // that all three are there.
  std::map<std::string, std::filesystem::path> found;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) found[std::filesystem::path(line).filename().string()] = line;
  if (found.size() != 3) return {{}, {}, std::string("the XLIFF schemas of ") + kSchemaPackage + " are not installed"};
  schemas.folder = testsupport::FreshFolder("schemas");
  // The relative folders matter: they are where the import in a core schema looks for its copy of
  // the XML namespace's schema.
  const std::filesystem::path xml = schemas.folder / "informativeCopiesOf3rdPartySchemas/w3c/xml.xsd";
  std::filesystem::create_directories(xml.parent_path());
  std::filesystem::copy_file(found["xml.xsd"], xml);
  for (const char* name : {"xliff-core-2.0.xsd", "xliff-core-1.2-strict.xsd"})
    std::filesystem::copy_file(found[name], schemas.folder / name);
  schemas.catalog = schemas.folder / "catalog.xml";
  // The address is mapped both as a system identifier and as a URI, so either kind of lookup ends
  // at the local copy. The path has to be absolute, as its leading slash completes the file URI.
  WriteText(schemas.catalog,
            "<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">"
            "<system systemId=\"http://www.w3.org/2001/xml.xsd\" uri=\"file://" + xml.string() +
                "\"/><uri name=\"http://www.w3.org/2001/xml.xsd\" uri=\"file://" + xml.string() + "\"/></catalog>\n");
  return schemas;
}

// Needs a Schemas whose skip is empty. The catalog is set for this one command, and with --nonet
// an import the catalog does not resolve fails and is not fetched. Status 0 means valid; the
// schema errors are in err.
testsupport::CommandResult Validate(const Schemas& schemas, const char* schema, const std::filesystem::path& file) {
  return RunCommand("XML_CATALOG_FILES=" + Q(schemas.catalog) + " xmllint --noout --nonet --schema " +
                    Q(schemas.folder / schema) + " " + Q(file));
}

// Shared by the XLIFF schema test and the gettext check, so a name added here is tested in both
// formats.
const char* const kFixtures[] = {"strings_block_cases.exe", "menus.exe", "dialogs_controls.exe",
                                 "version_dlginit.exe", "dialogs_dlginit.exe", "menus_edge_cases.exe"};

TEST(XliffToolsTest, ExportsOfBothVersionsValidateAgainstTheOasisSchemas) {
  const Schemas schemas = FindSchemas();
  if (!schemas.skip.empty()) GTEST_SKIP() << schemas.skip;
  const auto folder = testsupport::FreshFolder("xliff-schemas");
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", name), folder);
    // Half the segments translated and one marked for review, so that targets and states are checked too.
    host::CBilingualDocument document = host::LoadDocument(doc.string());
    // Flipped only at segments, because the condition stops at other events. The first, third and
    // fifth segments are taken, so a document with a single segment still gets a target.
    bool even = false;
    for (auto& event : document.events)
      if (auto* segment = std::get_if<host::DocumentSegment>(&event); segment && (even = !even)) {
        // Copying the source keeps every inline code in the target, so the target has the same
        // codes without any real translation.
        segment->target = segment->source;
        // Each segment that gets a target here is marked as well, so every exported target carries
        // the review state.
        segment->review = true;
      }
    // Written back over the extracted document, because the exports below read it from disk.
    host::SaveDocument(document, doc.string());
    for (const auto& [option, schema] : {std::pair{"2.0", "xliff-core-2.0.xsd"}, {"1.2", "xliff-core-1.2-strict.xsd"}}) {
      const auto xlf = folder / (std::string(name) + "." + option + ".xlf");
      // XLIFF 2.0 asks for a target language as soon as the file holds targets, hence the option.
      const auto exported = Quorvane("export " + Q(doc) + " -o " + Q(xlf) + " --language 0x407 --xliff " + option);
      // Without an exported file there is nothing to validate, so this stops the test, while a
      // schema error below lets the other version and the other fixtures run.
      ASSERT_EQ(exported.status, 0) << exported.err;
      const auto valid = Validate(schemas, schema, xlf);
      EXPECT_EQ(valid.status, 0) << option << ": " << valid.err;
    }
  }
}

TEST(XliffToolsTest, TranslateToolkitReadsEveryUnitOfAnXliff12Export) {
  if (!Installed("xliff2po")) GTEST_SKIP() << "translate-toolkit is not installed";
  const auto folder = testsupport::FreshFolder("xliff-toolkit");
  const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", "menus.exe"), folder);
  ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(folder / "menus.xlf") + " --xliff 1.2").status, 0);
  const auto converted = RunCommand("xliff2po " + Q(folder / "menus.xlf") + " " + Q(folder / "menus.po"));
  ASSERT_EQ(converted.status, 0) << converted.err;
  const std::string po = ReadText(folder / "menus.po");
  // The identifiers become the entries' locations.
  std::size_t units = 0;
  // Counts the lines that start with a location comment. The search stops on the line feed before
  // the mark, and the increment steps past it, so the next search finds the next entry.
  for (std::size_t at = 0; (at = po.find("\n#: ", at)) != std::string::npos; ++at) ++units;
  // One location for each segment shows that the toolkit neither dropped nor merged a unit.
  EXPECT_EQ(units, host::LoadDocument(doc.string()).SegmentCount());
  // A shortcut is a unit of its own, told apart from its menu item by the end of the identifier.
  EXPECT_NE(po.find("#: menu:100:item:1:shortcut\nmsgid \"Ctrl+O\""), std::string::npos) << po;
}

// A CAT tool's way of filling targets: every text wrapped in <mrk> and
// marked, the codes copied, xml:lang on the target.
constexpr const char* kFillTargets = R"PY(
def fill(m):
    attrs, src = m.group(1), m.group(2)
    tgt = re.sub(r'>([^<]+)<', lambda t: '><mrk id="m1" translate="yes">' + t.group(1) + ' DE</mrk><', '>' + src + '<')[1:-1]
    if '<' not in src: tgt = src + ' DE'
    return m.group(0) + '\n    <target xml:lang="de-DE"' + attrs + '>' + tgt + '</target>'
s = re.sub(r'<source([^>]*)>(.*?)</source>', fill, s, flags=re.S)
)PY";

TEST(XliffToolsTest, TargetsFilledByATranslationToolComeBackAndReachTheBinary) {
  const auto folder = testsupport::FreshFolder("xliff-round-trip");
  for (const char* option : {"2.0", "1.2"}) {
    SCOPED_TRACE(option);
    // Both rounds extract to the same path, so the second starts from a fresh document without the
    // targets imported in the first.
    const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", "strings_block_cases.exe"), folder);
    const auto xlf = folder / (std::string("strings.") + option + ".xlf");
    ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(xlf) + " --xliff " + option).status, 0);
    // Stands in for the CAT tool: each source gets a target with DE added to every piece of text,
    // while the codes are copied unchanged.
    EditWithPython(xlf, kFillTargets);
    const auto imported = Quorvane("import " + Q(xlf) + " " + Q(doc));
    ASSERT_EQ(imported.status, 0) << imported.err;
    const auto target = folder / (std::string("de.") + option + ".exe");
    const auto merged = Quorvane("merge " + Q(doc) + " -o " + Q(target) + " --language 0x407");
    ASSERT_EQ(merged.status, 0) << merged.err;
    // The merged binary is extracted like any other, so the translations now have to appear as its
    // source texts. That proves they reached the binary and not only the document.
    const auto again = exchangetest::ExtractTo(target, folder);
    const std::string text = ReadText(again);
    EXPECT_NE(text.find("<text>First DE</text>"), std::string::npos);
    // The source text ends in a space and the filler adds a space and DE, which gives the two
    // spaces here. The marker elements around the text must be gone and the placeholder must still
    // be a tag.
    EXPECT_NE(text.find("<text>Files:  DE</text><tag kind=\"inline\" name=\"%d\">%d</tag>"), std::string::npos);
    EXPECT_NE(text.find("<text> done DE</text>"), std::string::npos);
  }
}

TEST(XliffToolsTest, ImportRefusesWhatWouldBreakTheLabelAndLeavesTheDocumentAsItWas) {
  const auto folder = testsupport::FreshFolder("xliff-refused");
  const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", "strings_block_cases.exe"), folder);
  // Kept to show that a refused import does not change a byte, not even for a unit that was fine.
  const std::string before = ReadText(doc);
  struct Case {
    const char* name;
    // A Python statement run on the exported file. It replaces exact text, so it depends on how
    // the export lays out its elements and attributes.
    const char* edit;
    // Must appear in the error output; it names the unit, so a translator can find the place.
    const char* message;
  } cases[] = {
      {"a dropped placeholder", R"(s = s.replace('<source xml:space="preserve">Files: <ph id="1" canCopy="no" canDelete="no" disp="%d" equiv="%d"/></source>', '<source xml:space="preserve">Files: <ph id="1" canCopy="no" canDelete="no" disp="%d" equiv="%d"/></source><target>Dateien</target>'))",
       "unit string:16:text: the target does not keep the codes of the source: lacks %d"},
      {"a code the source lacks", R"(s = s.replace('<source>First</source>', '<source>First</source><target>Erste<ph id="2"/></target>'))",
       "unit string:0:text: <ph id=\"2\"> is no code of the unit's source"},
      {"a changed source", R"(s = s.replace('<source>First</source>', '<source>Firsts</source><target>Erste</target>'))",
       "unit string:0:text: its source is not the document's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto xlf = folder / "strings.xlf";
    // Exported again for every case, so the edit of the case before is gone. Without --xliff the
    // file has the markup of version 2.0, which the edits look for.
    ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(xlf)).status, 0);
    // A good target beside the bad one: nothing of the file may be taken.
    EditWithPython(xlf, std::string(R"(s = s.replace('<source>C:\\new\\dir</source>', '<source>C:\\new\\dir</source><target>D:\\neu</target>'))") + "\n" + c.edit);
    const auto imported = Quorvane("import " + Q(xlf) + " " + Q(doc));
    // One bad unit fails the whole import, although the same file holds a good target too.
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(imported.err.find(c.message), std::string::npos) << imported.err;
    // The message must also say which file it is about.
    EXPECT_NE(imported.err.find("strings.xlf:"), std::string::npos) << imported.err;
    // This also gives the next case the same document to start from.
    EXPECT_EQ(ReadText(doc), before);
  }
}

TEST(XliffToolsTest, ImportReportsUnitsTheDocumentLacksAndJoinsSplitSegments) {
  const auto folder = testsupport::FreshFolder("xliff-tolerant");
  const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", "strings_block_cases.exe"), folder);
  const auto xlf = folder / "strings.xlf";
  ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(xlf)).status, 0);
  // Split in two, the source parts Fi and rst join to First, which still matches the document, and
  // Er and ste join to Erste. The second part sits in an ignorable element, whose target must not
  // be lost. The added unit has an identifier that the document does not contain.
  EditWithPython(xlf, R"(
s = s.replace('<segment state="initial">\n    <source>First</source>\n   </segment>',
  '<segment state="translated"><source>Fi</source><target>Er</target></segment><ignorable><source>rst</source><target>ste</target></ignorable>')
s = s.replace('</file>', '<unit id="string:999:text"><segment><source>Gone</source><target>Weg</target></segment></unit></file>'))");
  const auto imported = Quorvane("import " + Q(xlf) + " " + Q(doc));
  // Unlike a damaged unit, an unknown one is no error: it is named in the output and the rest is
  // imported.
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("1 targets filled"), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("string:999:text"), std::string::npos) << imported.err;
  EXPECT_NE(ReadText(doc).find("<target><text>Erste</text></target>"), std::string::npos);
}

TEST(PoToolsTest, ExportsPassGettextsCheckAndPocountAgreesWithStats) {
  if (!Installed("msgfmt")) GTEST_SKIP() << "gettext is not installed";
  const auto folder = testsupport::FreshFolder("po-check");
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", name), folder);
    const auto po = folder / (std::string(name) + ".po");
    ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(po) + " --language 0x407").status, 0);
    const auto check = RunCommand("msgfmt --check -o /dev/null " + Q(po));
    EXPECT_EQ(check.status, 0) << check.err;
    // msgfmt reports mere warnings with status 0, so the output has to be empty as well.
    EXPECT_EQ(check.err, "");
    // Only the comparison of the counts needs pocount; the gettext check still runs for the
    // remaining fixtures.
    if (!Installed("pocount")) continue;
    const auto counted = RunCommand("pocount --csv " + Q(po));
    ASSERT_EQ(counted.status, 0) << counted.err;
    // Filename, translated messages and source words, translated target words, fuzzy messages and words,
    // untranslated messages and words, total messages and source words.
    std::istringstream lines(counted.out);
    std::string header, row;
    std::getline(lines, header);
    std::getline(lines, row);
    std::vector<long> fields;
    // The file name is cut off at the first comma, so the numbers start at index 0 with the
    // translated messages. The total messages are then at 7 and the total source words at 8.
    std::istringstream cells(row.substr(row.find(',') + 1));
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(std::stol(cell));
    // Index 8 is read below, so fewer than nine numbers must stop the test here.
    ASSERT_GE(fields.size(), 9u) << counted.out;
    const auto stats = Quorvane("stats --json " + Q(doc));
    ASSERT_EQ(stats.status, 0);
    // Searched from the end, so that the document's total is taken and not an earlier object with
    // the same key.
    const std::string total = stats.out.substr(stats.out.rfind("\"total\":{\"all\":"));
    // With 12 messages and 30 words this looks for segments 12 followed by words 30 and a comma.
    // The comma keeps 30 from matching the start of 301.
    EXPECT_NE(total.find("{\"segments\":" + std::to_string(fields[7]) + ",\"words\":" + std::to_string(fields[8]) + ","),
              std::string::npos)
        << counted.out << "\n" << total;
  }
}

}  // namespace

namespace {

// Every single-line entry that does not end in a line feed translated: its
// msgstr becomes its msgid with a mark after the first word.
constexpr const char* kFillPo = R"PY(
def fill(m):
    text = m.group(1)
    if text.endswith('\\n'): return m.group(0)
    return 'msgid "%s"\nmsgstr "%s"' % (text, text.replace(' ', 'ß ', 1) if ' ' in text else text + 'ß')
s = re.sub(r'msgid "([^"\n]+)"\nmsgstr ""', fill, s)
)PY";

TEST(PoToolsTest, TranslationsComeBackThroughGettextAndAChangedPlaceholderIsRefused) {
  if (!Installed("msgfmt") || !Installed("msgmerge")) GTEST_SKIP() << "gettext is not installed";
  const auto folder = testsupport::FreshFolder("po-round-trip");
  const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", "strings_block_cases.exe"), folder);
  const auto po = folder / "strings.po";
  ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(po) + " --language 0x407").status, 0);
  EditWithPython(po, kFillPo);
  // Checked before the merge, so that a mistake in the filled file is not blamed on msgmerge or on
  // the import.
  ASSERT_EQ(RunCommand("msgfmt --check -o /dev/null " + Q(po)).status, 0);
  // The template of the "new version" (here the same binary): msgmerge keeps every translation.
  ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(folder / "strings.pot")).status, 0);
  // The order of the files matters: first the one with the translations, then the template whose
  // entries decide what the result contains.
  const auto merged = RunCommand("msgmerge -q -o " + Q(folder / "merged.po") + " " + Q(po) + " " + Q(folder / "strings.pot"));
  ASSERT_EQ(merged.status, 0) << merged.err;
  // The file that msgmerge wrote is imported and not the one filled above, so the identifiers and
  // texts must have survived gettext's rewriting.
  const auto imported = Quorvane("import " + Q(folder / "merged.po") + " " + Q(doc));
  ASSERT_EQ(imported.status, 0) << imported.err;
  const host::CBilingualDocument document = host::LoadDocument(doc.string());
  EXPECT_EQ(document.TranslatedSegmentCount(), document.SegmentCount() - 2);  // the two with a line feed stay
  const std::string text = ReadText(doc);
  // The mark goes before the first space, so "Files: %d" becomes "Files:ß %d" and is split again
  // at the placeholder.
  EXPECT_NE(text.find("<target><text>Files:ß </text><tag kind=\"inline\" name=\"%d\">%d</tag></target>"),
            std::string::npos);
  // Here the first space comes after the escaped percent sign, so the mark starts the last piece
  // and the first piece stays as it was.
  EXPECT_NE(text.find("<target><text>100</text><tag kind=\"inline\" name=\"%%\">%%</tag><text>ß done</text></target>"),
            std::string::npos);
  // The good translation must merge before the changed placeholder is tried, so that the refusal
  // below can only come from that change.
  ASSERT_EQ(Quorvane("merge " + Q(doc) + " -o " + Q(folder / "de.exe") + " --language 0x407").status, 0);

  // A placeholder changed: gettext's check and the merge both refuse it.
  EditWithPython(po, R"(s = s.replace('msgstr "Files:ß %d"', 'msgstr "Files:ß %s"'))");
  EXPECT_NE(RunCommand("msgfmt --check -o /dev/null " + Q(po)).status, 0);
  // The PO import itself accepts the changed placeholder; it is the merge that has to stop it.
  ASSERT_EQ(Quorvane("import " + Q(po) + " " + Q(doc)).status, 0);
  const auto refused = Quorvane("merge " + Q(doc) + " -o " + Q(folder / "de2.exe") + " --language 0x407");
  EXPECT_EQ(refused.status, 1) << refused.err;
  // A refused merge must not leave a binary behind, not even an incomplete one.
  EXPECT_FALSE(std::filesystem::exists(folder / "de2.exe"));
}

TEST(PoToolsTest, FuzzyEntriesComeOnlyWhenAskedForAndThenMarkedForReview) {
  const auto folder = testsupport::FreshFolder("po-fuzzy");
  const auto doc = exchangetest::ExtractTo(testsupport::Fixture("x64", "strings_block_cases.exe"), folder);
  const auto po = folder / "strings.po";
  ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(po)).status, 0);
  // The raw string passes the line feed escapes on to Python, which turns them into real ones. The
  // flag has to stand above the entry's context line to belong to that entry.
  EditWithPython(po, R"(s = s.replace('msgctxt "string:0:text"\nmsgid "First"\nmsgstr ""', '#, fuzzy\nmsgctxt "string:0:text"\nmsgid "First"\nmsgstr "Erste"'))");
  const auto skipped = Quorvane("import " + Q(po) + " " + Q(doc));
  ASSERT_EQ(skipped.status, 0) << skipped.err;
  // Leaving the entry out is no failure, but the output must say that it happened.
  EXPECT_NE(skipped.err.find("0 targets filled; 1 fuzzy entries left out"), std::string::npos) << skipped.err;
  // The same file is imported again, so the option alone makes the difference.
  ASSERT_EQ(Quorvane("import --fuzzy " + Q(po) + " " + Q(doc)).status, 0);
  EXPECT_NE(ReadText(doc).find("<segment review=\"yes\"><source><text>First</text></source><target><text>Erste</text>"),
            std::string::npos);
  // Exported again, the review mark is the formats' own.
  ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(folder / "again.po")).status, 0);
  // The flag must stand directly above this entry's context, which shows that it was set for the
  // right one.
  EXPECT_NE(ReadText(folder / "again.po").find("#, fuzzy\nmsgctxt \"string:0:text\""), std::string::npos);
  ASSERT_EQ(Quorvane("export " + Q(doc) + " -o " + Q(folder / "again.xlf") + " --xliff 1.2").status, 0);
  // XLIFF 1.2 has a state for this on the target itself, so the mark is not lost between the two
  // formats.
  EXPECT_NE(ReadText(folder / "again.xlf").find("<target state=\"needs-review-translation\">Erste</target>"),
            std::string::npos);
}

}  // namespace
