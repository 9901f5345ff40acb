// `quorvane merge` end to end: documents extracted from binaries, translated
// or not, written back into copies of the binaries under a target language.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// Runs the built program as a separate process to extract documents from fixture binaries and
// merge them into new binaries, then judges the outcome by exit status, error text and the
// resources of the result. Successful merges are compared with their source resource by resource,
// through the program's own event listing and through a second decoder. Failed ones must exit with
// 1, or with 2 for a usage error, and say why. Tests work in fresh folders of their own, and some
// edit a document between extraction and merge to provoke a failure.
constexpr std::uint16_t kGerman = 0x0407;

// The path comes back already quoted for the shell, so callers append arguments and must not quote
// it again.
std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

// A type can also be a name, so `isNumber` is asked before `number` is read; named types count as
// not handled.
bool IsHandledType(const platform::ResourceId& type) {
  if (!type.isNumber()) return false;
  switch (type.number()) {
    case 4:
    case 5:
    case 6:
    case 16:
    case 240: return true;
    default: return false;
  }
}

// A failed run is recorded without ending the test, and whatever was printed is still returned for
// the comparison.
std::string Events(const std::filesystem::path& file) {
  testsupport::CommandResult r = RunCommand(Program() + " events " + ShellQuote(file.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

struct Merged {
  testsupport::CommandResult result;
  std::filesystem::path target;
};

// Does not check the status, because some callers expect the merge to fail. `extra` is appended as
// it stands, so it must begin with a space and be quoted already. The language goes out in
// decimal: 0x0407 becomes 1031.
Merged Merge(const std::filesystem::path& doc, const std::filesystem::path& target, const std::string& extra = "") {
  Merged m{RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " + ShellQuote(target.string()) +
                      " --language " + std::to_string(kGerman) + extra),
           target};
  return m;
}

// The document is named after the binary alone, `menus.exe` giving `menus.exe.vqd`. Extracting a
// binary of the same name into the same folder therefore reuses that path, and the earlier
// document has to be merged before then.
std::filesystem::path Extract(const std::filesystem::path& binary, const std::filesystem::path& folder) {
  std::filesystem::path doc = folder / (binary.filename().string() + ".vqd");
  testsupport::CommandResult r =
      RunCommand(Program() + " extract " + ShellQuote(binary.string()) + " -o " + ShellQuote(doc.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  return doc;
}

// Every handled resource under the target language and none left under any
// other; every other resource as it was.
void ExpectResourcesMoved(const std::filesystem::path& source, const std::filesystem::path& target) {
  auto before = platform::PeImage::Open(source.string());
  auto after = platform::PeImage::Open(target.string());
  // Leaves this helper but not the calling test, which goes on with its other comparisons.
  ASSERT_TRUE(before && after);
  std::size_t handled = 0;
  // The first pass looks at the result: whatever is handled must stand under the target language,
  // and is counted for the comparison at the end.
  for (const auto& r : after->AllResources()) {
    if (IsHandledType(r.type)) {
      EXPECT_EQ(r.language, kGerman) << r.type.toString() << "/" << r.name.toString();
      ++handled;
    }
  }
  // The second pass starts from the source, so that a resource missing from the result is noticed.
  std::size_t sourceHandled = 0, others = 0;
  for (const auto& r : before->AllResources()) {
    if (IsHandledType(r.type)) {
      ++sourceHandled;
      continue;
    }
    ++others;
    // The lookup uses the resource's original language, so an unhandled resource that was moved
    // counts as lost.
    auto found = after->Find(r.type, r.name, r.language);
    ASSERT_TRUE(found) << "lost " << r.type.toString() << "/" << r.name.toString();
    // Each image is asked with what its own `Find` returned, since a resource need not stand at
    // the same place in both.
    auto a = before->Data(*before->Find(r.type, r.name, r.language));
    auto b = after->Data(*found);
    // With both end iterators given, a difference in length fails as well as one in content.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
  }
  // Equal counts show that no handled resource was dropped or doubled. This holds for sources with
  // one language: two languages of one resource would meet under the same type, name and language.
  EXPECT_EQ(handled, sourceHandled);
}

// File stems without `.exe`. A new fixture with handled resources in more than one language
// belongs here, or the round trip below will pick it up.
const std::set<std::string> kSeveralLanguages = {"strings_two_languages", "dialogs_two_code_pages", "languages_three",
                                                 "scanner_shared_code_page", "scanner_two_code_pages"};

std::vector<std::string> SingleLanguageFixtures() {
  std::vector<std::string> names;
  // The names are read from the x64 folder but used for x86 too, so a fixture has to exist for
  // both.
  for (const auto& item : std::filesystem::directory_iterator(testsupport::Fixture("x64", "")))
    if (item.path().extension() == ".exe" && !kSeveralLanguages.contains(item.path().stem().string()))
      names.push_back(item.path().filename().string());
  // Directory order is unspecified; sorting makes the runs and their messages come in the same
  // order each time.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MergeCommandTest, AnUntranslatedDocumentMovesEveryResourceToTheTargetLanguage) {
  std::filesystem::path folder = testsupport::FreshFolder("round-trip");
  for (const char* arch : {"x86", "x64"}) {
    for (const std::string& name : SingleLanguageFixtures()) {
      std::filesystem::path source = testsupport::Fixture(arch, name);
      SCOPED_TRACE(source.string());
      std::filesystem::path doc = Extract(source, folder);
      // The target carries the architecture in its name, so the x86 and x64 results of one fixture
      // do not overwrite each other.
      Merged m = Merge(doc, folder / (std::string(arch) + "-" + name));
      ASSERT_EQ(m.result.status, 0) << m.result.err;
      ExpectResourcesMoved(source, m.target);
      // The markup of the result is the markup of the source, and so is
      // what a decoder of its own reads from every resource.
      EXPECT_EQ(Events(m.target), Events(source));
      // A second reading that does not go through the program: an error shared by its extraction
      // and its event listing would leave the comparison above equal.
      testsupport::CommandResult same = testsupport::SameTexts(source, m.target, kGerman);
      EXPECT_EQ(same.status, 0) << same.out << same.err;
    }
  }
}

TEST(MergeCommandTest, AFailedConversionLeavesTheTargetAsItWasAndNoTemporaryFile) {
  std::filesystem::path folder = testsupport::FreshFolder("failure");
  // The source is copied so that document, source and target share one folder, which is searched
  // for leftovers at the end.
  std::filesystem::copy_file(testsupport::Fixture("x64", "menus.exe"), folder / "menus.exe");
  std::filesystem::path doc = Extract(folder / "menus.exe", folder);
  // A changed tag text.
  std::ifstream in(doc);
  std::stringstream text;
  text << in.rdbuf();
  std::string changed = text.str();
  // The tag's text is stored escaped in the document, hence `&lt;` and `&gt;`. Changing 100 to 101
  // alters the text the tag shows, which the merge must refuse.
  const std::string from = "&lt;menu id=\"100\"&gt;";
  // Without a match, `replace` would throw on the position `npos`; the assertion gives a plain
  // failure instead.
  ASSERT_NE(changed.find(from), std::string::npos);
  changed.replace(changed.find(from), from.size(), "&lt;menu id=\"101\"&gt;");
  // The unnamed stream closes at the end of the statement, so the text is on disk before the merge
  // reads it.
  std::ofstream(doc, std::ios::trunc) << changed;
  // Known content that is no binary: if the merge touches the target at all, the comparison below
  // shows it.
  std::ofstream(folder / "target.exe") << "the old target";
  Merged m = Merge(doc, folder / "target.exe");
  EXPECT_EQ(m.result.status, 1);
  EXPECT_FALSE(m.result.err.empty());
  std::ifstream old(folder / "target.exe");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string content((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "the old target");
  // The update file is looked for by a part of its name, in the folder of the target.
  for (const auto& item : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(item.path().filename().string().find("~pelcor.update."), std::string::npos) << item.path();
}

TEST(MergeCommandTest, UsageErrorsExitWithTwo) {
  std::filesystem::path folder = testsupport::FreshFolder("merge-usage");
  std::filesystem::path doc = Extract(testsupport::Fixture("x64", "menus.exe"), folder);
  // In order: no document, no target file, a language that is not a number, and no language from
  // either the option or the document. The explicit `std::string` gives the list one element type,
  // which the loop needs to deduce it.
  for (const std::string& arguments :
       {std::string(" merge"), " merge " + doc.string(), " merge " + doc.string() + " -o x.exe --language abc",
        " merge " + doc.string() + " -o x.exe"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunCommand(Program() + arguments).status, 2);
  }
}

// Each failure names its true cause: the writer's own message for a missing
// source (with a hint when the document named it), the file that is not a
// binary, and never the cleanup's failure after a refused translation.
TEST(MergeCommandTest, FailuresNameTheirTrueCause) {
  // Each text in `present` must occur in the error output and none in `absent` may, so a message
  // that adds a misleading second cause fails too.
  struct Case {
    const char* name;
    std::string command;
    std::vector<std::string> present, absent;
  };
  std::filesystem::path folder = testsupport::FreshFolder("causes");
  std::filesystem::copy_file(testsupport::Fixture("x64", "languages_three.exe"), folder / "app.exe");
  std::filesystem::path doc = folder / "app.vqd";
  // The source language is given so that the document holds the German texts; the edit below
  // relies on finding "Datei".
  ASSERT_EQ(RunCommand(Program() + " extract " + ShellQuote((folder / "app.exe").string()) + " -o " +
                       ShellQuote(doc.string()) + " --source-language 1031")
                .status,
            0);
  std::ofstream(folder / "notpe.exe") << "not a binary";
  // A translation that adds a tag: the writer refuses it before its update file exists.
  std::filesystem::path added = folder / "added.vqd";
  std::filesystem::copy_file(doc, added);
  {
    std::ifstream in(added);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The end of a source segment is the anchor: the new target goes right behind it and holds the
    // same text plus a `%s` tag that the source does not have.
    const std::string from = "<text>Datei</text></source>";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(),
                 from + "<target><tag kind=\"inline\" name=\"%s\">%s</tag><text>Datei</text></target>");
    std::ofstream(added, std::ios::trunc) << text;
  }
  std::filesystem::path orphan = folder / "orphan.vqd";
  // A document whose source has vanished: it is extracted from a second copy, which is deleted
  // afterwards, so the path it remembers leads nowhere.
  std::filesystem::copy_file(folder / "app.exe", folder / "gone.exe");
  ASSERT_EQ(RunCommand(Program() + " extract " + ShellQuote((folder / "gone.exe").string()) + " -o " +
                       ShellQuote(orphan.string()) + " --source-language 1031")
                .status,
            0);
  std::filesystem::remove(folder / "gone.exe");
  // Ends with a space because each case appends its document and options.
  const std::string merge = Program() + " merge --language 1031 -o " + ShellQuote((folder / "t.exe").string()) + " ";
  // The first two cases differ in who named the missing file. The hint to use `--source` must
  // appear when the path came from the document, and must not when the user has just given that
  // option. A bare `%1` would be a message whose insert was never filled in.
  const std::vector<Case> cases = {
      {"a missing --source", merge + ShellQuote(doc.string()) + " --source " + ShellQuote((folder / "no.exe").string()),
       {"Source file not found", (folder / "no.exe").string()},
       {"Access is denied", "give the binary's path"}},
      {"the document's source missing", merge + ShellQuote(orphan.string()),
       {"Source file not found", (folder / "gone.exe").string(), "give the binary's path with --source"},
       {"Access is denied"}},
      {"a --source that is no binary",
       merge + ShellQuote(doc.string()) + " --source " + ShellQuote((folder / "notpe.exe").string()),
       {"notpe.exe is not a Windows PE binary"},
       {"Unexpected error", "%1"}},
      {"extract of a file that is no binary",
       Program() + " extract " + ShellQuote((folder / "notpe.exe").string()) + " -o " +
           ShellQuote((folder / "n.vqd").string()),
       {"notpe.exe is not a Windows PE binary"},
       {"cannot find", "%1", "parsing"}},
      {"a translation that adds a tag", merge + ShellQuote(added.string()),
       {"The tag '%s' has been added"},
       {"FindFile", "cannot find the file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::CommandResult r = RunCommand(c.command);
    EXPECT_EQ(r.status, 1);
    for (const std::string& text : c.present) EXPECT_NE(r.err.find(text), std::string::npos) << text << " in " << r.err;
    for (const std::string& text : c.absent) EXPECT_EQ(r.err.find(text), std::string::npos) << text << " in " << r.err;
    // The merges share this one target and none may create it, so it has to be absent after each
    // case.
    EXPECT_FALSE(std::filesystem::exists(folder / "t.exe"));
  }
}

// A target language the locale table does not know is a usage error that
// says so.
TEST(MergeCommandTest, UnknownLanguagesAreUsageErrors) {
  std::filesystem::path folder = testsupport::FreshFolder("unknown-language");
  std::filesystem::path doc = Extract(testsupport::Fixture("x64", "menus.exe"), folder);
  const std::string binary = ShellQuote(testsupport::Fixture("x64", "menus.exe").string());
  // A document that names the target language itself.
  host::CBilingualDocument named = host::LoadDocument(doc.string());
  // Changed in memory and saved under another name, so `doc` itself still names no unknown
  // language for the first two cases.
  named.targetLanguage = 0x9999;
  const std::filesystem::path unknownTarget = folder / "unknown.vqd";
  host::SaveDocument(named, unknownTarget.string());
  // The same unknown identifier arrives three ways: in hexadecimal, in decimal with an explicit
  // source, and from the document with no option. 0x9999 is 39321, so all three must give the same
  // message.
  for (const std::string& arguments :
       {" merge " + ShellQuote(doc.string()) + " -o x.exe --language 0x9999",
        " merge " + ShellQuote(doc.string()) + " -o x.exe --language 39321 --source " + binary,
        " merge " + ShellQuote(unknownTarget.string()) + " -o x.exe"}) {
    SCOPED_TRACE(arguments);
    testsupport::CommandResult r = RunCommand(Program() + arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no language has the identifier 39321 (0x9999)"), std::string::npos) << r.err;
  }
}

}  // namespace
