// The file operations of the backward conversion on the update file: the
// temporary name, the extension rule, removals by name and by number.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "backward/CResourceWriter.h"
#include "platform/CodePages.h"
#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backward::CResourceWriter;
using platform::CodePages;

// "~pelcor.update.<decimal number>.<source file name>".
bool IsUpdateFileName(const std::string& name, const std::string& source) {
  const std::string prefix = "~pelcor.update.", suffix = "." + source;
  // Demands at least one character between prefix and suffix and keeps the two from overlapping.
  // For "app.exe" they take 15 and 8 characters, so a name of 23 or fewer is refused.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // all_of is true for an empty range, so a name without a number is ruled out by the length check
  // above, not here.
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(ResourceWriterTest, TheExtensionRuleAppendsTheSourceExtensionWhenTheTargetLacksIt) {
  struct Case {
    const char16_t* source;
    const char16_t* target;
    const char16_t* expected;
  };
  // A target without an extension gets that of the source, and one that already has it stays as it
  // is. A source without an extension adds nothing, not even a dot.
  for (const Case& c :
       {Case{u"C:\\a\\b.dll", u"C:\\x\\y", u"C:\\x\\y.dll"},
        Case{u"C:\\a\\app.exe", u"C:\\out\\app.exe", u"C:\\out\\app.exe"},
        Case{u"/src/app.exe", u"/out/app", u"/out/app.exe"}, Case{u"/src/lang.lng", u"/out/lang.lng", u"/out/lang.lng"},
        Case{u"/src/noextension", u"/out/target", u"/out/target"}}) {
    CResourceWriter writer;
    writer.sourcePath = c.source;
    writer.targetPath = c.target;
    // Changes targetPath in place, so both paths have to be set before.
    writer.ApplyExtensionRule();
    EXPECT_EQ(writer.targetPath, c.expected) << CodePages::ToUtf8(c.source);
  }
}

TEST(ResourceWriterTest, TemporaryNamesAreTakenExclusivelyBesideTheTarget) {
  std::filesystem::path folder = testsupport::FreshFolder("temp-names");
  CResourceWriter writer;
  // Source and target lie in different folders and have different names. This shows that the
  // temporary file takes its folder from the target but its name from the source.
  writer.sourcePath = (testsupport::FreshFolder("temp-names-source") / "app.exe").u16string();
  writer.targetPath = (folder / "app.de.exe").u16string();
  std::set<std::u16string> names;
  // Without deleting any: every name is new and its file exists, so two
  // conversions into one folder never share a copy.
  for (int i = 0; i < 300; ++i) {
    // Overwrites updateFilePath on each call; the files of earlier rounds stay on disk, so the
    // next name has to avoid them.
    writer.MakeTempName();
    ASSERT_FALSE(writer.updateFilePath.empty());
    std::filesystem::path made(writer.updateFilePath);
    EXPECT_EQ(made.parent_path(), folder);
    EXPECT_TRUE(IsUpdateFileName(made.filename().string(), "app.exe")) << made;
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_TRUE(names.insert(writer.updateFilePath).second) << "a name was handed out twice";
  }
}

TEST(ResourceWriterTest, ResourcesAreRemovedByNameAndByNumber) {
  std::filesystem::path folder = testsupport::FreshFolder("removal");
  std::filesystem::copy_file(testsupport::Fixture("x64", "menus.exe"), folder / "menus.exe");
  CResourceWriter writer;
  writer.sourcePath = (folder / "menus.exe").u16string();
  // Points the update at the copied file itself, without a temporary name, so the fixture stays
  // untouched.
  writer.updateFilePath = writer.sourcePath;
  EXPECT_EQ(writer.DeleteResource(4, "CONTEXTMENU", 0x0409), 0);
  EXPECT_EQ(writer.DeleteResource(4, "100", 0x0409), 0);
  // Refused before the commit already, so a pending removal counts as done.
  EXPECT_EQ(writer.DeleteResource(4, "100", 0x0409), 1) << "a resource that is gone cannot be removed again";
  // The file is opened again only after the commit, so the loop below checks what was really
  // written.
  ASSERT_TRUE(writer.CommitUpdates());
  auto image = platform::PeImage::Open((folder / "menus.exe").string());
  ASSERT_TRUE(image);
  // Types can be names as well, so isNumber is asked before number is read.
  for (const auto& r : image->AllResources()) EXPECT_FALSE(r.type.isNumber() && r.type.number() == 4);
}

}  // namespace
