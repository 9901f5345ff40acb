// `quorvane verify` end to end: documents extracted from the fixtures,
// edited as a translator (or a careless one) would, verified through the
// plug-in that the program loads from the registry. Each finding is checked
// with its level, number and the line of the element it stands on.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

std::filesystem::path Extract(const std::filesystem::path& binary, const std::filesystem::path& doc) {
  testsupport::CommandResult r =
      RunCommand(Program() + " extract " + ShellQuote(binary.string()) + " -o " + ShellQuote(doc.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  return doc;
}

// The line (from 1) of the `occurrence`-th line of `text` holding `needle`; 0 when none does.
int LineOf(const std::string& text, const std::string& needle, int occurrence = 1) {
  std::size_t at = text.find(needle);
  while (at != std::string::npos && --occurrence > 0) at = text.find(needle, at + 1);
  if (at == std::string::npos) return 0;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

struct Finding {
  int line = 0;
  int level = 0;
  int number = 0;
  std::string message;
  bool alsoInSource = false;
};

// A JSON string's text (the escapes the program writes).
std::string Unescape(const std::string& json) {
  std::string text;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\' || i + 1 == json.size()) {
      text += json[i];
      continue;
    }
    const char c = json[++i];
    text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return text;
}

struct Verified {
  testsupport::CommandResult result;
  std::vector<Finding> findings;
};

Verified Verify(const std::filesystem::path& doc, const std::string& extra = "") {
  Verified v{RunCommand(Program() + " verify --json " + ShellQuote(doc.string()) + extra), {}};
  static const std::regex object(
      R"re(\{"line":(\d+),"column":\d+,"endLine":\d+,"endColumn":\d+,"level":(\d+),"number":(\d+),"message":"((?:[^"\\]|\\.)*)","alsoInSource":(true|false)\})re");
  for (auto it = std::sregex_iterator(v.result.out.begin(), v.result.out.end(), object); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    v.findings.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), Unescape(m[4]), m[5] == "true"});
  }
  return v;
}

std::string Describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings)
    out += std::to_string(f.line) + " L" + std::to_string(f.level) + " #" + std::to_string(f.number) + " " +
           f.message + (f.alsoInSource ? " (also)" : "") + "\n";
  return out;
}

constexpr char kIncomplete[] =
    "The Verification is incomplete.Please correct the existing errors and run the verification again.";

// Replaces the first `from` with `to`; with `through`, replaces the text
// from `from` to the end of the next `through` after it.
struct Edit {
  std::string from;
  std::string to;
  std::string through = {};
};

// A translation of the segment whose source ends with `sourceEnd`.
Edit Translate(const std::string& sourceEnd, const std::string& target) {
  return {sourceEnd + "</source></segment>", sourceEnd + "</source><target>" + target + "</target></segment>"};
}

std::string Text(const std::string& text) {
  return "<text>" + text + "</text>";
}
std::string Inline(const std::string& text) {
  return "<tag kind=\"inline\" name=\"" + text + "\">" + text + "</tag>";
}

struct ExpectedFinding {
  std::string lineHolding;  // the element's line: the first line of the edited document holding this
  int level;
  int number;
  std::string message;
  bool alsoInSource = false;
  int occurrence = 1;  // of `lineHolding`
};

struct Case {
  const char* name;
  std::vector<Edit> edits;
  std::vector<ExpectedFinding> findings;  // in document order, the closing notice left out
  bool complete;
};

const std::string kString1 = "<tag kind=\"inline\" name=\"%2\">%2</tag>";  // the end of string 1's source
const std::string kString2 = Text(" files");
const std::string kString3 = Text("Second line");
const std::string kExit = Text("xit");
const std::string kSave = Text("Save");
const std::string kRed = Text("red");

const Case kCases[] = {
    {"a clean translation",
     {Translate(kSave, Inline("&amp;") + Text("Speichern")), Translate(kString2, Inline("%s") + Text(": ") +
                                                                            Inline("%d") + Text(" Dateien")),
      Translate(kRed, Text("rot")), Translate(Text("green"), Text("gr\xC3\xBCn")), Translate(kString1, Text("Kopiere ") + Inline("%1") + Text(" von ") + Inline("%2"))},
     {},
     true},
    {"an empty string",
     {Translate(kString2, "")},
     {{"&lt;string id=\"2\"&gt;", 3, 95, "The text content is empty."}},
     false},
    {"an empty menu item",
     {Translate(kExit, "")},
     {{"&lt;item id=\"102\"&gt;", 2, 95, "The text content is empty."}},
     false},
    {"a string of 4097 characters",
     {Translate(kString2, Text(std::string(4097, 'x')))},
     {{"<target><text>xxx", 3, 95, "The text length is longer than the allowed 4096 characters "}},
     false},
    {"a menu item of 256 characters", {Translate(kExit, Inline("&amp;") + Text(std::string(255, 'x')))}, {}, true},
    {"a menu item of 257 characters",
     {Translate(kExit, Inline("&amp;") + Text(std::string(256, 'x')))},
     {{"<text>xxx", 3, 95, "The text length is longer than the allowed 256 characters "}},
     false},
    {"a string of a placeholder alone", {Translate(kString1, Inline("%1") + Inline("%2"))}, {}, true},
    {"a hotkey taken twice, once in the original already",
     {Translate(kExit, Inline("&amp;") + Text("schliessen"))},
     {{"<text>Send</text>", 2, 8, "The hotkey 'S' has been duplicated.", true},
      {"<text>schliessen", 2, 8, "The hotkey 'S' has been duplicated."}},
     true},
    {"a hotkey marker at the end of a label",
     {Translate(kExit, Text("Ende") + Inline("&amp;"))},
     {{"<text>Ende", 2, 9, "Some Text has to follow the hotkey '&' placeholder."}},
     true},
    {"a combo box translated in part",
     {Translate(kRed, Text("rot"))},
     {{"&lt;combobox", 1, 96,
       "All Text Item in the combo box control \t\t\t\t\t\t\t\t\t\t\t\thave not been translated. "
       "\t\t\t\t\t\t\t\t\t\t\t\t\n\n Please translate all the text item and then try again."}},
     true},
    {"numbered placeholders swapped",
     {Translate(kString1, Inline("%2") + Text(" von ") + Inline("%1"))},
     {{"<target><tag kind=\"inline\" name=\"%2\">", 1, 40, "Tag order has been changed. Tag '%1' was expected."},
      {"<target><tag kind=\"inline\" name=\"%2\">", 1, 40, "Tag order has been changed. Tag '%2' was expected."}},
     true},
    {"a line break escape dropped",
     {Translate(kString3, Text("Erste Zeile Zweite Zeile"))},
     {{"&lt;string id=\"3\"&gt;", 2, 17, "The tag '\\n' has been deleted."}},
     true},
    {"an unnumbered placeholder dropped",
     {Translate(kString2, Text("Dateien: ") + Inline("%d"))},
     {{"&lt;string id=\"2\"&gt;", 3, 17, "The tag '%s' has been deleted."}},
     false},
    {"a document without its resources tag",
     {{"<tag kind=\"start\" name=\"resources\">&lt;resources&gt;</tag>", ""}},
     {{"&lt;menus&gt;", 3, 40, "Tag order has been changed. Tag '<Resources>' was expected."}},
     false},
    {"a second resources tag",
     {{"<tag kind=\"start\" name=\"stringtable\">", "<tag kind=\"start\" name=\"resources\">&lt;resources&gt;</tag>"
                                                "<tag kind=\"start\" name=\"stringtable\">"}},
     {{"<tag kind=\"start\" name=\"resources\">&lt;resources&gt;</tag><tag", 3, 40,
       "Tag order has been changed. Tag '<Resources>' is not expected."}},
     false},
    {"a dialog twice",
     {{"<tag kind=\"end\" name=\"dialogs\">",
       "<tag kind=\"start\" name=\"dialog\">&lt;dialog id=\"300\"&gt;</tag><tag kind=\"end\" "
       "name=\"dialog\">&lt;/dialog&gt;</tag><tag kind=\"end\" name=\"dialogs\">"}},
     {{"&lt;dialog id=\"300\"&gt;</tag><tag", 3, 91, "The tag '<dialog id=\"300\">' is a duplicate tag."},
      {"&lt;dialog id=\"300\"&gt;</tag><tag", 3, 56, "Unexpected tag '</dialog>' detected ."}},
     false},
    // The order check meets the caption's successor first; the balance check
    // of the same case is in the checker's own tests.
    // Repeats of one finding on one element go; different findings on one
    // element all stay.
    {"a dialog three times, twice where it may not stand",
     {{"<tag kind=\"end\" name=\"caption\">&lt;/caption&gt;</tag>\n",
       "<tag kind=\"end\" name=\"caption\">&lt;/caption&gt;</tag>\n"
       "<tag kind=\"start\" name=\"dialog\">&lt;dialog id=\"300\"&gt;</tag>\n"
       "<tag kind=\"start\" name=\"dialog\">&lt;dialog id=\"300\"&gt;</tag>\n"}},
     {{"&lt;dialog id=\"300\"&gt;", 3, 91, "The tag '<dialog id=\"300\">' is a duplicate tag.", false, 2},
      {"&lt;dialog id=\"300\"&gt;", 3, 56, "Unexpected tag '<dialog id=\"300\">' detected .", false, 2},
      {"&lt;dialog id=\"300\"&gt;", 3, 91, "The tag '<dialog id=\"300\">' is a duplicate tag.", false, 3},
      {"&lt;dialog id=\"300\"&gt;", 3, 56, "Unexpected tag '<dialog id=\"300\">' detected .", false, 3}},
     false},
    {"a missing caption end tag",
     {{"<tag kind=\"end\" name=\"caption\">&lt;/caption&gt;</tag>", ""}},
     {{"&lt;items&gt;", 3, 56, "Unexpected tag '<items>' detected ."}},
     false},
    {"a changed menu id",
     {{"&lt;menu id=\"1\"&gt;", "&lt;menu id=\"2\"&gt;"}},
     {{"&lt;menus&gt;", 3, 17, "The tag '<menu id=\"1\">' has been deleted."},
      {"&lt;menu id=\"2\"&gt;", 3, 16, "The tag '<menu id=\"2\">' has been inserted."}},
     false},
    {"a deleted shortcut",
     {{"<tag kind=\"start\" name=\"shortcut\">&lt;shortcut&gt;</tag>", ""},
      {"<segment><source><text>Ctrl</text><tag kind=\"inline\" name=\"+\">+</tag><text>S</text></source></segment>",
       ""},
      {"<tag kind=\"end\" name=\"shortcut\">&lt;/shortcut&gt;</tag>", ""}},
     {{"&lt;item id=\"100\"&gt;", 2, 17, "The shortcut segment has been deleted."},
      {"<text>Save</text>", 2, 17, "The tag '+' has been deleted."}},
     true},
    {"a popup's label deleted",
     {{"<tag kind=\"start\" name=\"item\">&lt;item&gt;</tag>", "", "&lt;/item&gt;</tag>\n"}},
     {{"&lt;menu id=\"1\"&gt;", 3, 17, "An '<item>' segment has been deleted within the resource '<menu id=\"1\">'."}},
     false},
    {"a shortcut given to a command, the same as another's",
     {{"<text>Send</text></source></segment>\n",
       "<text>Send</text></source></segment>\n<tag kind=\"start\" name=\"shortcut\">&lt;shortcut&gt;</tag>\n"
       "<segment><source><text>Ctrl</text>" +
           Inline("+") + "<text>S</text></source></segment>\n<tag kind=\"end\" name=\"shortcut\">&lt;/shortcut&gt;</tag>\n"}},
     {{"<text>Send</text>", 2, 8, "The hotkey 'S' has been duplicated."},
      {"&lt;shortcut&gt;", 2, 10, "The shortcut 'Ctrl+S' has been duplicated.", false, 2},
      {"&lt;shortcut&gt;", 2, 16, "The shortcut segment has been inserted.", false, 2},
      {"<text>Ctrl</text>", 2, 16, "The tag '+' has been inserted.", false, 2}},
     true},
    {"a group box deleted with its controls",
     {{"<tag kind=\"start\" name=\"groupbox\">", "", "&lt;/groupbox&gt;</tag>\n"}},
     {{"&lt;dialog id=\"300\"&gt;", 3, 17,
       "The '<groupbox x=\"5\" y=\"5\" width=\"190\" height=\"80\" id=\"310\">' segment has been deleted within the "
       "resource '<dialog id=\"300\">'."},
      // The rest on the tag matched last; one finding of the three items.
      {"&lt;items&gt;", 3, 17, "The tag '<caption>' has been deleted."},
      {"&lt;items&gt;", 3, 17, "The tag '<items>' has been deleted."},
      {"&lt;items&gt;", 3, 17, "The tag '<combobox x=\"10\" y=\"20\" width=\"140\" height=\"60\" id=\"301\">' has been deleted."},
      {"&lt;items&gt;", 3, 17, "The tag '<listbox x=\"10\" y=\"40\" width=\"140\" height=\"30\" id=\"302\">' has been deleted."},
      {"&lt;items&gt;", 3, 17, "The tag '<item>' has been deleted."}},
     false},
    {"a deleted separator",
     {{"<tag kind=\"standalone\" name=\"separator\">&lt;separator/&gt;</tag>", ""}},
     // On the tag where the label before it ended.
     {{"&lt;/item&gt;", 3, 17, "The tag '<separator/>' has been deleted.", false, 3}},
     false},
};

class VerifyCommandTest : public ::testing::TestWithParam<Case> {};

TEST_P(VerifyCommandTest, FindsWhatTheEditBroke) {
  const Case& c = GetParam();
  static const std::filesystem::path folder = testsupport::FreshFolder("verify-cases");
  static const std::string untouched =
      ReadText(Extract(testsupport::Fixture("x64", "verify_cases.exe"), folder / "untouched.vqd"));
  std::string text = untouched;
  for (const Edit& edit : c.edits) {
    const std::size_t at = text.find(edit.from);
    ASSERT_NE(at, std::string::npos) << edit.from;
    std::size_t length = edit.from.size();
    if (!edit.through.empty()) {
      const std::size_t end = text.find(edit.through, at);
      ASSERT_NE(end, std::string::npos) << edit.through;
      length = end + edit.through.size() - at;
    }
    text.replace(at, length, edit.to);
  }
  const std::filesystem::path doc = folder / "edited.vqd";
  WriteText(doc, text);
  Verified v = Verify(doc);
  EXPECT_EQ(v.result.status, c.complete ? 0 : 1) << v.result.err << Describe(v.findings);
  std::vector<Finding> findings = v.findings;
  // Without a translation of the hotkeys, the original's doubled S is all there is of them.
  if (!c.complete) {
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings.back().message, kIncomplete);
    EXPECT_EQ(findings.back().level, 1);
    EXPECT_EQ(findings.back().number, 5);
    findings.pop_back();
  }
  std::erase_if(findings, [&](const Finding& f) {
    return f.message == "The hotkey 'S' has been duplicated." && f.line == LineOf(text, "<text>Send</text>") &&
           std::none_of(c.findings.begin(), c.findings.end(),
                        [](const ExpectedFinding& e) { return e.lineHolding == "<text>Send</text>"; });
  });
  std::vector<Finding> expected;
  for (const ExpectedFinding& e : c.findings) {
    const int line = LineOf(text, e.lineHolding, e.occurrence);
    ASSERT_NE(line, 0) << e.lineHolding;
    expected.push_back({line, e.level, e.number, e.message, e.alsoInSource});
  }
  EXPECT_EQ(Describe(findings), Describe(expected));
}

INSTANTIATE_TEST_SUITE_P(Edits, VerifyCommandTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace

namespace {

// Every text of every segment translated: the source with " \u00DC" after each
// text run, inline tags as they are; texts near a limit keep their length.
void TranslateAll(const std::filesystem::path& doc) {
  host::CBilingualDocument document = host::LoadDocument(doc.string());
  for (auto& event : document.events) {
    auto* segment = std::get_if<host::DocumentSegment>(&event);
    if (!segment) continue;
    host::SegmentPieces target = segment->source;
    for (auto& piece : target)
      if (auto* text = std::get_if<host::DocumentText>(&piece); text && text->text.size() < 200) text->text += u" \u00DC";
    segment->target = std::move(target);
  }
  host::SaveDocument(document, doc.string());
}

std::vector<std::filesystem::path> FixtureBinaries() {
  std::vector<std::filesystem::path> files;
  for (const char* arch : {"x86", "x64"})
    for (const auto& item : std::filesystem::directory_iterator(testsupport::Fixture(arch, "").parent_path()))
      if (item.path().extension() == ".exe") files.push_back(item.path());
  files.push_back(std::filesystem::path(QUORVANE_SOURCE_DIR) / "docs/example/example.exe");
  std::sort(files.begin(), files.end());
  return files;
}

// An untouched document and a cleanly translated one verify complete.
void ExpectCompleteBothWays(const std::filesystem::path& binary, const std::filesystem::path& folder) {
  SCOPED_TRACE(binary.string());
  const std::filesystem::path doc = folder / (binary.parent_path().filename().string() + "-" +
                                              binary.filename().string() + ".vqd");
  if (RunCommand(Program() + " extract " + ShellQuote(binary.string()) + " -o " + ShellQuote(doc.string())).status != 0)
    return;  // nothing the reader converts
  Verified untouched = Verify(doc);
  EXPECT_EQ(untouched.result.status, 0) << untouched.result.err << Describe(untouched.findings);
  TranslateAll(doc);
  Verified translated = Verify(doc);
  EXPECT_EQ(translated.result.status, 0) << translated.result.err << Describe(translated.findings);
}

TEST(VerifyCommandTest, EveryFixtureVerifiesCompleteUntouchedAndTranslated) {
  const std::filesystem::path folder = testsupport::FreshFolder("verify-fixtures");
  for (const auto& binary : FixtureBinaries()) ExpectCompleteBothWays(binary, folder);
}

TEST(VerifyCommandTest, RealBinariesVerifyCompleteUntouchedAndTranslated) {
  const std::vector<std::filesystem::path> files = testsupport::WineBinaries();
  if (files.empty()) GTEST_SKIP() << "no real PE binaries installed (Debian package wine64)";
  const std::filesystem::path folder = testsupport::FreshFolder("verify-real");
  // A sample across the folder: the whole of it takes minutes.
  for (std::size_t i = 0; i < files.size(); i += 23) {
    const std::filesystem::path source = folder / files[i].filename();
    std::filesystem::copy_file(files[i], source);
    ExpectCompleteBothWays(source, folder);
  }
}

std::filesystem::path DocumentOf(const std::filesystem::path& folder, const std::string& binaryName) {
  const std::filesystem::path binary = folder / binaryName;
  std::filesystem::copy_file(testsupport::Fixture("x64", "verify_cases.exe"), binary);
  return Extract(binary, folder / (binaryName + ".vqd"));
}

TEST(VerifyCommandTest, TheExtensionOfTheSourceIsComparedWithoutRegardToCase) {
  const std::filesystem::path folder = testsupport::FreshFolder("verify-extension");
  Verified capitals = Verify(DocumentOf(folder, "APP.EXE"));
  EXPECT_EQ(capitals.result.status, 0) << capitals.result.err;
  EXPECT_NE(capitals.result.out.find("hotkey 'S'"), std::string::npos) << "the document was verified";
  // Another file type is not this plug-in's: the program says so instead of
  // reporting a verification that never ran.
  for (const char* name : {"app.bin", "app"}) {
    testsupport::CommandResult r = RunCommand(Program() + " verify " + ShellQuote(DocumentOf(folder, name).string()));
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("does not apply"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

bool IsEmptyFolder(const std::filesystem::path& folder) {
  return std::filesystem::is_empty(folder);
}

TEST(VerifyCommandTest, TheSavedCopyLivesInAPrivateFolderThatGoesOnEveryOutcome) {
  const std::filesystem::path folder = testsupport::FreshFolder("verify-copy");
  const std::filesystem::path temporary = folder / "tmp";
  const std::filesystem::path readOnly = folder / "read-only";
  std::filesystem::create_directories(temporary);
  std::filesystem::create_directories(readOnly);
  const std::filesystem::path doc = DocumentOf(folder, "app.exe");
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string environment = "cd " + ShellQuote(readOnly.string()) + " && TMPDIR=" + ShellQuote(temporary.string()) + " ";
  // Two runs at once, from a folder that takes no files.
  testsupport::CommandResult both =
      RunCommand(environment + "sh -c " +
                 ShellQuote(Program() + " verify " + ShellQuote(doc.string()) + " >/dev/null & " + Program() +
                            " verify " + ShellQuote(doc.string()) + " >/dev/null & wait %1 && wait %2"));
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(IsEmptyFolder(temporary));
  // A run that fails after saving its copy: a source that is no binary.
  std::ofstream(folder / "not-a-binary.exe") << "text";
  testsupport::CommandResult failed = RunCommand(environment + Program() + " verify " + ShellQuote(doc.string()) +
                                                 " --source " + ShellQuote((folder / "not-a-binary.exe").string()));
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Unexpected Fatal error when Verification."), std::string::npos) << failed.err;
  EXPECT_TRUE(IsEmptyFolder(temporary));
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST(VerifyCommandTest, ADocumentThatCannotBeReadFailsAndAnEmptyOneVerifiesComplete) {
  const std::filesystem::path folder = testsupport::FreshFolder("verify-unreadable");
  const std::filesystem::path doc = DocumentOf(folder, "app.exe");
  std::string text = ReadText(doc);
  text.replace(text.find("</document>"), 11, "</documen>");
  WriteText(doc, text);
  testsupport::CommandResult broken = RunCommand(Program() + " verify " + ShellQuote(doc.string()));
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find(doc.string() + ":"), std::string::npos) << broken.err;
  EXPECT_EQ(RunCommand(Program() + " verify " + ShellQuote((folder / "missing.vqd").string())).status, 1);
  // Nothing to translate.
  const std::filesystem::path empty = folder / "empty.exe";
  std::filesystem::copy_file(testsupport::Fixture("x64", "forward_no_texts.exe"), empty);
  Verified nothing = Verify(Extract(empty, folder / "empty.vqd"));
  EXPECT_EQ(nothing.result.status, 0) << nothing.result.err << Describe(nothing.findings);
}

TEST(VerifyCommandTest, WithoutItsBinaryTheDocumentIsVerifiedAgainstItselfWithAWarning) {
  const std::filesystem::path folder = testsupport::FreshFolder("verify-moved");
  const std::filesystem::path doc = DocumentOf(folder, "app.exe");
  std::filesystem::rename(folder / "app.exe", folder / "moved.exe");
  // A string removed from the translation, with its tags.
  std::string text = ReadText(doc);
  const std::size_t from = text.find("<tag kind=\"start\" name=\"string\">&lt;string id=\"3\"&gt;");
  const std::string end = "<tag kind=\"end\" name=\"string\">&lt;/string&gt;</tag>\n";
  const std::size_t to = text.find(end, from) + end.size();
  text.erase(from, to - from);
  WriteText(doc, text);
  const std::filesystem::path trace = folder / "trace.txt";
  testsupport::CommandResult r =
      RunCommand("QUORVANE_TRACE=" + ShellQuote(trace.string()) + " " + Program() + " verify " + ShellQuote(doc.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("warning: The source binary '" + (folder / "app.exe").string() + "' was not found"),
            std::string::npos)
      << r.out;
  EXPECT_NE(ReadText(trace).find("++++++++++++The file \"" + (folder / "app.exe").string() + "\" not foud"),
            std::string::npos);
  // With the binary named, the lost string is found.
  Verified named = Verify(doc, " --source " + ShellQuote((folder / "moved.exe").string()));
  EXPECT_EQ(named.result.status, 1);
  EXPECT_NE(Describe(named.findings).find("The tag '<string id=\"3\">' has been deleted."), std::string::npos)
      << Describe(named.findings);
}

TEST(VerifyCommandTest, TextOutputIsCompilerStyleInDocumentOrderWithASummary) {
  const std::filesystem::path folder = testsupport::FreshFolder("verify-text");
  const std::filesystem::path doc = DocumentOf(folder, "app.exe");
  std::string text = ReadText(doc);
  const Edit edit = Translate(kString2, "");
  text.replace(text.find(edit.from), edit.from.size(), edit.to);
  WriteText(doc, text);
  testsupport::CommandResult r = RunCommand(Program() + " verify " + ShellQuote(doc.string()));
  EXPECT_EQ(r.status, 1);
  const std::string prefix = doc.string() + ":";
  EXPECT_NE(r.out.find(prefix + std::to_string(LineOf(text, "<text>Send</text>")) +
                       ":18: warning: The hotkey 'S' has been duplicated. (also in the source)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(prefix + std::to_string(LineOf(text, "&lt;string id=\"2\"&gt;")) +
                       ":1: error: The text content is empty.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(": note: The Verification is incomplete."), std::string::npos);
  EXPECT_NE(r.out.find(doc.string() + ": verification incomplete: 1 error(s), 1 warning(s), 0 note(s)\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(RunCommand(Program() + " verify").status, 2);
  EXPECT_EQ(RunCommand(Program() + " verify " + ShellQuote(doc.string()) + " --bogus").status, 2);
}

}  // namespace
