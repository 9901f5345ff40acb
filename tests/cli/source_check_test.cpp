// Merge checks that the document belongs to its source binary as it is now:
// a document of another version, one whose source names another binary and
// one with an edited source text fail with the line and both texts, and the
// target is untouched. And it writes the target where it was asked for: the
// source's extension is added only to a name that does not already end in
// it, whatever its case, and it says on standard error what it wrote.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = Read(file);
  ASSERT_NE(text.find(from), std::string::npos) << from;
  text.replace(text.find(from), from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The line (from 1) of the first occurrence of `text` in `file`.
std::size_t LineOf(const fs::path& file, const std::string& text) {
  const std::string content = Read(file);
  return static_cast<std::size_t>(std::count(content.begin(), content.begin() + content.find(text), '\n')) + 1;
}

TEST(SourceCheckTest, ADocumentThatDoesNotBelongToItsBinaryIsRefused) {
  struct Case {
    const char* name;
    // Changes the document or names the binary to merge into.
    std::function<std::string(const fs::path& doc, const fs::path& v2)> prepare;
    const char* documentHas;
    const char* binaryHas;
  };
  const std::vector<Case> cases = {
      {"merged into the next version",
       [](const fs::path&, const fs::path& v2) { return " --source " + ShellQuote(v2.string()); }, "\"Settings\"",
       "\"Options\""},
      {"its source names the next version",
       [](const fs::path& doc, const fs::path& v2) {
         const std::string text = Read(doc);
         const std::size_t at = text.find("source=\"") + 8;
         Replace(doc, text.substr(at, text.find('"', at) - at), v2.string());
         return std::string();
       },
       "\"Settings\"", "\"Options\""},
      {"an edited source text",
       [](const fs::path& doc, const fs::path&) {
         Replace(doc, "<source><text>Settings</text></source>", "<source><text>Setup</text></source>");
         return std::string();
       },
       "\"Setup\"", "\"Settings\""},
  };
  for (const char* arch : {"x86", "x64"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(arch) + ": " + c.name);
      const fs::path folder = testsupport::FreshFolder("source-check");
      const fs::path v1 = folder / "app.exe", v2 = folder / "app2.exe", doc = folder / "app.vqd";
      fs::copy_file(testsupport::Fixture(arch, "source_check_v1.exe"), v1);
      fs::copy_file(testsupport::Fixture(arch, "source_check_v2.exe"), v2);
      ASSERT_EQ(RunCommand(Program() + " extract " + ShellQuote(v1.string()) + " -o " + ShellQuote(doc.string())).status,
                0);
      Replace(doc, "<source><text>Open</text></source>",
              "<source><text>Open</text></source><target><text>Oeffnen</text></target>");
      const std::string option = c.prepare(doc, v2);
      const std::size_t line = LineOf(doc, "<segment><source><text>S");  // the caption's segment
      std::ofstream(folder / "target.exe") << "the old target";
      testsupport::CommandResult r = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                                ShellQuote((folder / "target.exe").string()) + " --language 1031" +
                                                option);
      EXPECT_EQ(r.status, 1);
      for (const std::string& expected :
           {doc.string() + ":" + std::to_string(line) + ":", std::string("dialog id=\"100\""),
            std::string("the document has the source text ") + c.documentHas,
            std::string("the binary has the source text ") + c.binaryHas, std::string("Extract the document again")})
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected << " in " << r.err;
      EXPECT_EQ(Read(folder / "target.exe"), "the old target");
    }
  }
}

TEST(SourceCheckTest, ADocumentCutShortIsRefused) {
  const fs::path folder = testsupport::FreshFolder("source-check-short");
  const fs::path doc = folder / "app.vqd";
  const fs::path binary = testsupport::Fixture("x64", "source_check_v1.exe");
  ASSERT_EQ(RunCommand(Program() + " extract " + ShellQuote(binary.string()) + " -o " + ShellQuote(doc.string())).status,
            0);
  std::string text = Read(doc);
  // Every event after the first string goes.
  const std::size_t cut = text.find("\n", text.find("<text>Open</text>"));
  std::ofstream(doc, std::ios::binary | std::ios::trunc) << text.substr(0, cut + 1) << "</document>\n";
  testsupport::CommandResult r = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                            ShellQuote((folder / "t.exe").string()) + " --language 1031");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the document has its end where the binary has"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(folder / "t.exe"));
}

// The target name, as given or with the extension added.
TEST(MergeTargetTest, TheTargetKeepsTheNameItWasGiven) {
  struct Case {
    const char* given;
    const char* written;
  };
  const fs::path folder = testsupport::FreshFolder("target-name");
  const fs::path source = folder / "app.exe", doc = folder / "app.vqd";
  fs::copy_file(testsupport::Fixture("x64", "source_check_v1.exe"), source);
  ASSERT_EQ(RunCommand(Program() + " extract " + ShellQuote(source.string()) + " -o " + ShellQuote(doc.string())).status,
            0);
  for (Case c : {Case{"app.exe.de.exe", "app.exe.de.exe"}, Case{"APP.EXE", "APP.EXE"}, Case{"de.Exe", "de.Exe"},
                 Case{"app", "app.exe"}, Case{"app.de", "app.de.exe"}, Case{"app.exe.de", "app.exe.de.exe"}}) {
    SCOPED_TRACE(c.given);
    const fs::path out = folder / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    testsupport::CommandResult r = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                              ShellQuote((out / c.given).string()) + " --language 1031");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / c.written));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    // Two resources: the string table block and the dialog.
    EXPECT_NE(r.err.find("wrote " + (out / c.written).string() + ": 2 resources under the language 1031 (0x0407, de-DE)"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
