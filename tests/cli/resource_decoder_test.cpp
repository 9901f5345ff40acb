// The independent resource decoder of the tests (tests/support/resdecode.py)
// against the fixtures' .rc sources, its comparison of two files, and merged
// binaries checked with it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::CommandResult;
using testsupport::RunCommand;
using testsupport::ShellQuote;

const char* const kArchs[] = {"x86", "x64"};

std::string Decoder() {
  EXPECT_EQ(RunCommand("command -v python3 >/dev/null").status, 0) << "python3 is not on PATH";
  return "python3 " + ShellQuote(std::string(QUORVANE_SOURCE_DIR) + "/tests/support/resdecode.py");
}

std::string Path(const std::string& arch, const std::string& file) {
  return ShellQuote(testsupport::Fixture(arch, file).string());
}

// The decoder's `flat` lines of `file`: "TYPE/NAME/LANGUAGE/PATH" -> JSON value.
std::map<std::string, std::string> Flat(const std::string& file, const std::string& extra = "") {
  CommandResult r = RunCommand(Decoder() + " flat " + ShellQuote(file) + extra);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < r.out.size()) {
    std::size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(start, end - start);
    if (std::size_t eq = line.find(" = "); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
    start = end + 1;
  }
  return values;
}

struct Expected {
  std::string fixture;
  std::string key;
  std::string value;  // JSON
};

// Values read from the fixtures' .rc sources.
const std::vector<Expected> kExpected = {
    // String ids are (block - 1) * 16 + index; an unused slot is empty.
    {"strings_block_cases.exe", "6/1/1033/strings/0/text", R"("First")"},
    {"strings_block_cases.exe", "6/1/1033/strings/1/text", R"("")"},
    {"strings_block_cases.exe", "6/1/1033/strings/5/text", R"("Line one\nLine two")"},
    {"strings_block_cases.exe", "6/2/1033/strings/4/id", "20"},
    {"strings_block_cases.exe", "6/2/1033/strings/4/text", R"("Save &&As")"},
    {"strings_block_cases.exe", "6/2/1033/strings/15/id", "31"},
    // An extended dialog: font block, ordinal and named classes, an icon's
    // ordinal title, 16-bit ids at the top of the range.
    {"dialogs_controls.exe", "5/CONTROLS/1033/form", R"("extended")"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/caption", R"("Controls")"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/font/face", R"("MS Shell Dlg")"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/font/weight", "400"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/6/title", R"("Secret")"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/6/id", "106"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/6/class", "129"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/6/y", "95"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/6/cy", "12"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/12/title", "32512"},
    // The resource compiler writes a class name in capitals.
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/16/class", R"("SYSLISTVIEW32")"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/16/x", "100"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/17/id", "65534"},
    {"dialogs_controls.exe", "5/CONTROLS/1033/controls/18/title", R"("None")"},
    // Both header forms: a menu ordinal and no font weight in the standard
    // one; help ids, a class name, a 32-bit id and the font fields in the
    // extended one.
    {"dialogs_forms.exe", "5/STANDARD/1033/form", R"("standard")"},
    {"dialogs_forms.exe", "5/STANDARD/1033/menu", "101"},
    {"dialogs_forms.exe", "5/STANDARD/1033/x", "10"},
    {"dialogs_forms.exe", "5/STANDARD/1033/controls/0/title", R"("OK")"},
    {"dialogs_forms.exe", "5/STANDARD/1033/controls/0/cx", "50"},
    {"dialogs_forms.exe", "5/NOFONT/1033/font", "null"},
    {"dialogs_forms.exe", "5/EXTENDED/1033/helpid", "77"},
    {"dialogs_forms.exe", "5/EXTENDED/1033/class", R"("QVDIALOGCLASS")"},
    {"dialogs_forms.exe", "5/EXTENDED/1033/font/italic", "1"},
    {"dialogs_forms.exe", "5/EXTENDED/1033/font/charset", "204"},
    {"dialogs_forms.exe", "5/EXTENDED/1033/controls/0/id", "74565"},
    {"dialogs_forms.exe", "5/EXTENDED/1033/controls/0/helpid", "55"},
    {"dialogs_forms.exe", "5/EXTENDED/1033/controls/0/exstyle", "512"},
    // Menus: a standard pop-up nested in a pop-up, and an extended pop-up's
    // help id, 32-bit ids and state.
    {"menus_edge_cases.exe", "4/EDGES/1033/items/0/items/2/id", "7"},
    {"menus_edge_cases.exe", "4/EDGES/1033/items/0/items/2/text", R"("Find\t")"},
    {"menus_edge_cases.exe", "4/EDGES/1033/items/0/items/3/items/0/text", R"("Deep")"},
    {"menus_edge_cases.exe", "4/TOPITEM/1033/items/1/id", "2"},
    {"menus_edge_cases.exe", "4/TOPITEM/1033/items/1/flags", "128"},
    {"menus_edge_cases.exe", "4/EDGESEX/1033/form", R"("extended")"},
    {"menus_edge_cases.exe", "4/EDGESEX/1033/items/0/helpid", "77"},
    {"menus_edge_cases.exe", "4/EDGESEX/1033/items/0/items/0/id", "70000"},
    {"menus_edge_cases.exe", "4/EDGESEX/1033/items/0/items/1/id", "4294967295"},
    {"menus_edge_cases.exe", "4/EDGESEX/1033/items/0/items/3/state", "3"},
    {"menus_edge_cases.exe", "4/EDGESEX/1033/items/0/items/3/helpid", "78"},
    {"menus_edge_cases.exe", "4/EDGESEX/1033/items/0/items/3/items/0/text", R"("Last")"},
    // Version information and dialog init data under German.
    {"version_dlginit.exe", "16/1/1031/fixed/file_version_ms", "65538"},
    {"version_dlginit.exe", "16/1/1031/fixed/file_version_ls", "196612"},
    {"version_dlginit.exe", "16/1/1031/string_tables/0/key", R"("040704b0")"},
    {"version_dlginit.exe", "16/1/1031/string_tables/0/strings/1/key", R"("FileDescription")"},
    {"version_dlginit.exe", "16/1/1031/string_tables/0/strings/1/value", R"("Beispielprogramm")"},
    {"version_dlginit.exe", "16/1/1031/translations/0", "[1031, 1200]"},
    {"version_dlginit.exe", "240/200/1031/records/1/id", "300"},
    {"version_dlginit.exe", "240/200/1031/records/1/message", "323"},
    {"version_dlginit.exe", "240/200/1031/records/1/text", R"("Zweite")"},
    {"version_dlginit.exe", "24/1/1031/size", "133"},
    {"dialogs_dlginit.exe", "240/COLOURS/1033/records/3/id", "1002"},
    {"dialogs_dlginit.exe", "240/COLOURS/1033/records/3/data", R"("6f6e6500")"},
    // The same byte 0xE9 read in the code page of each resource's language.
    {"dialogs_two_code_pages.exe", "240/1001/1033/code_page", "1252"},
    {"dialogs_two_code_pages.exe", "240/1001/1033/records/0/text", R"("éa")"},
    {"dialogs_two_code_pages.exe", "240/1002/1049/code_page", "1251"},
    {"dialogs_two_code_pages.exe", "240/1002/1049/records/0/text", R"("йa")"},
};

TEST(ResourceDecoder, DecodesTheFixturesAsTheirSourcesWrite) {
  for (const char* arch : kArchs) {
    std::map<std::string, std::map<std::string, std::string>> decoded;
    for (const Expected& e : kExpected) {
      auto [it, fresh] = decoded.try_emplace(e.fixture);
      if (fresh) it->second = Flat(testsupport::Fixture(arch, e.fixture).string());
      auto found = it->second.find(e.key);
      if (found == it->second.end()) {
        ADD_FAILURE() << arch << " " << e.fixture << ": no " << e.key;
        continue;
      }
      EXPECT_EQ(found->second, e.value) << arch << " " << e.fixture << " " << e.key;
    }
  }
}

TEST(ResourceDecoder, CodePageOptionOverridesTheLanguage) {
  auto values = Flat(testsupport::Fixture("x86", "dialogs_two_code_pages.exe").string(), " --code-page 1251");
  EXPECT_EQ(values["240/1001/1033/records/0/text"], R"("йa")");
  EXPECT_EQ(values["240/1001/1033/code_page"], "1251");
}

TEST(ResourceDecoder, TextsLeaveOutTheLanguageAndTheLayout) {
  CommandResult x86 = RunCommand(Decoder() + " texts " + Path("x86", "menus_edge_cases.exe"));
  CommandResult x64 = RunCommand(Decoder() + " texts " + Path("x64", "menus_edge_cases.dll"));
  ASSERT_EQ(x86.status, 0) << x86.err;
  EXPECT_EQ(x86.out, x64.out);
  EXPECT_NE(x86.out.find(R"("name": "EDGESEX")"), std::string::npos) << x86.out;
  EXPECT_NE(x86.out.find(R"("Save && Exit")"), std::string::npos) << x86.out;
  EXPECT_EQ(x86.out.find("1033"), std::string::npos) << x86.out;
}

TEST(ResourceDecoder, SameTextsAcceptsTheSameResourcesAndNamesEveryDifference) {
  struct Case {
    std::string source, target, options;
    int status;
    std::string mention;  // a piece of the printed differences
  };
  const std::vector<Case> cases = {
      // Another architecture and image type: other layout, same resources.
      {"dialogs_controls.exe", "dialogs_controls.dll", "", 0, ""},
      {"version_dlginit.exe", "version_dlginit.dll", " --target-language 1031", 0, ""},
      {"menus_edge_cases.exe", "menus_edge_cases.dll", "", 0, ""},
      {"menus_edge_cases.exe", "menus.exe", "", 1, R"(menu "EDGES": languages: [1033] != [])"},
      // The same dialog id and language with other content: each field named.
      {"dialogs.exe", "scanner_shared_code_page.exe", "", 1,
       R"(dialog 101 (language 1033) -> dialog 101 (language 1033): caption: "Find" != "Options")"},
      {"dialogs.exe", "scanner_shared_code_page.exe", "", 1, R"(controls[0].x: 7 != 100)"},
      {"version_dlginit.exe", "version_dlginit.exe", " --target-language 1033", 1,
       "version 1: languages: target also holds it under [1031]"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunCommand(Decoder() + " same-texts " + Path("x86", c.source) + " " + Path("x64", c.target) +
                                 c.options);
    EXPECT_EQ(r.status, c.status) << c.source << " " << c.target << c.options << "\n" << r.out << r.err;
    if (c.status == 0)
      EXPECT_EQ(r.out, "");
    else
      EXPECT_NE(r.out.find(c.mention), std::string::npos) << r.out;
  }
}

// An untranslated merge into German gives back every handled resource, once,
// under German, with its content; a standard dialog may come back extended.
TEST(ResourceDecoder, UntranslatedMergeKeepsTheDecodedContent) {
  const std::string program = ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
  for (const char* arch : kArchs) {
    for (const char* name : {"dialogs_forms", "dialogs_controls", "dialogs_dlginit", "menus_edge_cases", "version_dlginit"}) {
      std::filesystem::path folder = testsupport::FreshFolder("decoder-merge");
      const std::string source = testsupport::Fixture(arch, std::string(name) + ".exe").string();
      const std::string doc = (folder / "doc.vqd").string();
      const std::string target = (folder / "merged.exe").string();
      CommandResult r = RunCommand(program + " extract " + ShellQuote(source) + " -o " + ShellQuote(doc));
      ASSERT_EQ(r.status, 0) << r.err;
      r = RunCommand(program + " merge " + ShellQuote(doc) + " -o " + ShellQuote(target) + " --language 1031");
      ASSERT_EQ(r.status, 0) << r.err;
      r = RunCommand(Decoder() + " same-texts " + ShellQuote(source) + " " + ShellQuote(target) +
                     " --target-language 1031");
      EXPECT_EQ(r.status, 0) << arch << " " << name << "\n" << r.out << r.err;
    }
  }
}

}  // namespace
