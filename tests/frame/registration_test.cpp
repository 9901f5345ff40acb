// The module's registration entries, and that unregistration removes them.

#include "frame/Registration.h"

#include <gtest/gtest.h>

#include "frame/Components.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace frame;
using platform::Hive;

// Expected back unchanged under the InprocServer32 key of each component.
constexpr const char* kModulePath = "/opt/quorvane/Quorvane.so";

// The framework builds a new fixture for each test, so registry_ is opened anew on the folder and
// no test relies on keys written by the other.
class RegistrationTest : public testing::Test {
 protected:
  RegistrationTest() : registry_(testsupport::FreshFolder("registration").string()) {}
  // Without a name this reads the default value of the key. A missing value comes back as an empty
  // optional, which equals no string, so the comparisons below also fail when the entry is absent.
  std::optional<std::string> Value(const std::string& key, const std::string& name = "") {
    return registry_.QueryString(Hive::ClassesRoot, key, name);
  }
  platform::Registry registry_;
};

// Derives the expected keys of each component from the table kComponents, then checks single
// entries by literal text.
TEST_F(RegistrationTest, WritesProgIdsClassKeysAndTheAppIdEntry) {
  ASSERT_EQ(RegisterModule(registry_, kModulePath), S_OK);
  for (const ComponentInfo& c : kComponents) {
    SCOPED_TRACE(std::string(c.name));
    const std::string clsid = c.clsid.ToString();
    const std::string description = std::string(c.name) + " Class";
    const std::string progId(c.progId);
    // Drops the last two characters, so "Pelcor.Win32BinaryParser.1" becomes
    // "Pelcor.Win32BinaryParser". This holds only while the version is a single digit.
    const std::string independent = progId.substr(0, progId.size() - 2);
    EXPECT_EQ(Value(progId), description);
    EXPECT_EQ(Value(progId + "\\CLSID"), clsid);
    EXPECT_EQ(Value(independent), description);
    EXPECT_EQ(Value(independent + "\\CurVer"), progId);
    EXPECT_EQ(Value(independent + "\\CLSID"), clsid);
    const std::string key = "CLSID\\" + clsid;
    EXPECT_EQ(Value(key), description);
    EXPECT_EQ(Value(key + "\\ProgID"), progId);
    EXPECT_EQ(Value(key + "\\VersionIndependentProgID"), independent);
    EXPECT_TRUE(registry_.KeyExists(Hive::ClassesRoot, key + "\\Programmable"));
    EXPECT_EQ(Value(key + "\\InprocServer32"), kModulePath);
    EXPECT_EQ(Value(key + "\\TypeLib"), kLibidQuorvane.ToString());
    // The writer is the exception in both directions: it has an AppID, which is checked for it
    // alone, and no threading model, where the others have "Apartment".
    if (c.name == "Win32BinaryWriter") {
      EXPECT_FALSE(Value(key + "\\InprocServer32", "ThreadingModel")) << "the writer gives no threading model";
      EXPECT_EQ(Value(key, "AppID"), kAppIdQuorvane.ToString());
    } else {
      EXPECT_EQ(Value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    }
  }
  // Literal values back up the loop, which takes its expectations from the table and would agree
  // with a wrong entry there.
  EXPECT_EQ(Value("Pelcor.Win32BinaryParser.1"), "Win32BinaryParser Class");
  EXPECT_EQ(Value("Quorvane.Win32BinaryVerifier\\CurVer"), "Quorvane.Win32BinaryVerifier.1");
  const std::string verifier = "CLSID\\" + kClsidWin32BinaryVerifier.ToString();
  EXPECT_EQ(Value(verifier, "Description"), "PELCOR Win32Binary Verifier");
  EXPECT_TRUE(registry_.KeyExists(Hive::ClassesRoot,
                                  verifier + "\\Implemented Categories\\" + kCatidVerificationPlugIns.ToString()));
  EXPECT_EQ(Value("AppID\\" + kAppIdQuorvane.ToString()), "PELCOR Quorvane 1.0.0.0");
  EXPECT_EQ(Value("AppID\\Quorvane.dll", "AppID"), kAppIdQuorvane.ToString());
  // Only the presence of these two values is checked, not their content.
  EXPECT_TRUE(Value("AppID\\Quorvane.dll", "Release"));
  EXPECT_TRUE(Value("AppID\\Quorvane.dll", "Date"));
  EXPECT_EQ(Value("TypeLib\\" + kLibidQuorvane.ToString() + "\\1.0"), "Quorvane 1.0 Type Library");
  EXPECT_EQ(Value("Interface\\" + IWin32BinaryParser::kIid.ToString()), "IWin32BinaryParser Interface");
}

// Compares whole snapshots taken before and after a registration and its removal, so a key left
// behind or one removed too many shows up without being listed here.
TEST_F(RegistrationTest, UnregisterLeavesTheRegistryAsBeforeApartFromTheSharedRoots) {
  // Something of another program's that must survive.
  ASSERT_EQ(registry_.SetString(Hive::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}", "", "Other"), 0);
  ASSERT_EQ(registry_.SetString(Hive::ClassesRoot, "Other.Program.1", "", "Other"), 0);
  // Taken after the foreign entries are written, so the final comparison also proves that they
  // survived.
  std::optional<platform::RegistrySnapshot> before = registry_.Snapshot(Hive::ClassesRoot);
  ASSERT_TRUE(before);

  ASSERT_EQ(RegisterModule(registry_, kModulePath), S_OK);
  ASSERT_EQ(UnregisterModule(registry_), S_OK);

  std::optional<platform::RegistrySnapshot> after = registry_.Snapshot(Hive::ClassesRoot);
  ASSERT_TRUE(after);
  // The roots the registration created stay; nothing else differs.
  for (const char* root : {"AppID", "TypeLib", "Interface"}) registry_.DeleteKey(Hive::ClassesRoot, root);
  // Taken again because the roots were deleted after the first snapshot, which would still contain
  // them.
  after = registry_.Snapshot(Hive::ClassesRoot);
  EXPECT_EQ(*after, *before);
  // By now the shared roots are gone as well, so this call finds nothing of the module and must
  // still succeed.
  EXPECT_EQ(UnregisterModule(registry_), S_OK) << "unregistering twice is harmless";
}

}  // namespace
