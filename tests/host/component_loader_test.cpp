// Creating components by ProgID through the registry and the module's class
// factories, as the host does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frame/Components.h"
#include "host/ComponentLoader.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace frame;

// Component creation is checked from two sides here: by ProgID through a registry that starts
// empty, and directly on a loaded module through its class factories. The fixture gives one fresh
// folder to platform::Registry and to QUORVANE_REGISTRY, so what the module registers is what the
// loader looks up. An object received as void* carries a reference the test must release itself,
// while factories sit in a ComPtr.
std::string ModulePath() {
  return (testsupport::BinaryFolder() / "Quorvane.so").string();
}

// Each test gets an empty registry; the module registers itself where
// QUORVANE_REGISTRY points, so the loader reads the same folder.
class ComponentLoaderTest : public testing::Test {
 protected:
  ComponentLoaderTest() : folder_(testsupport::FreshFolder("loader-registry")), registry_(folder_.string()) {
    saved_ = std::getenv("QUORVANE_REGISTRY");
    setenv("QUORVANE_REGISTRY", folder_.c_str(), 1);
  }
  ~ComponentLoaderTest() override { setenv("QUORVANE_REGISTRY", saved_.c_str(), 1); }

  // Must stay declared above registry_: members are initialised in declaration order, and
  // registry_ takes its path from this one.
  std::filesystem::path folder_;
  platform::Registry registry_;
  std::string saved_;
};

TEST_F(ComponentLoaderTest, AFreshInstallationRegistersTheBundledModuleOnFirstUse) {
  host::ComponentLoader loader(registry_, ModulePath());
  void* object = nullptr;
  std::string error;
  HRESULT hr = loader.Create("Pelcor.Win32BinaryParser.1", IUnknown::kIid, &object, &error);
  // The registry led to the module's class factory: either the component or
  // its clear class-not-available answer, never a registration failure.
  EXPECT_TRUE(hr == S_OK || hr == CLASS_E_CLASSNOTAVAILABLE) << error;
  // CLASS_E_CLASSNOTAVAILABLE is also an accepted answer, and then there is no object to release.
  if (object) static_cast<IUnknown*>(object)->Release();
  // The module is registered under its canonical path, so the expected path is made canonical too.
  // The empty default makes a missing key fail the comparison.
  EXPECT_EQ(registry_.QueryString(platform::Hive::ClassesRoot,
                                  "CLSID\\" + kClsidWin32BinaryParser.ToString() + "\\InprocServer32", ""),
            std::filesystem::canonical(ModulePath()).string());
}

TEST_F(ComponentLoaderTest, EveryComponentIsReachedThroughItsProgId) {
  host::ComponentLoader loader(registry_, ModulePath());
  std::string error;
  ASSERT_EQ(loader.RegisterBundled(&error), S_OK) << error;
  for (const ComponentInfo& c : kComponents) {
    SCOPED_TRACE(std::string(c.progId));
    void* object = nullptr;
    HRESULT hr = loader.Create(c.progId, IUnknown::kIid, &object, &error);
    if (hr == S_OK) {
      // Stops the test before the Release below would go through a null pointer.
      ASSERT_NE(object, nullptr);
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(hr, CLASS_E_CLASSNOTAVAILABLE);
      EXPECT_NE(error.find("not available"), std::string::npos) << error;
    }
  }
}

TEST_F(ComponentLoaderTest, TheModuleAnswersClassFactoriesAndUnloadsWhenNothingIsAlive) {
  std::string error;
  std::unique_ptr<host::LoadedModule> module = host::LoadedModule::Load(ModulePath(), &error);
  ASSERT_TRUE(module) << error;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(module->GetClassObject(kClsidWin32BinaryScanner, IClassFactory::kIid, factory.PutVoid()), S_OK);
  EXPECT_EQ(module->CanUnloadNow(), S_FALSE) << "a factory is alive";
  // The lock belongs to the module, not to this factory, so it still counts after the Reset below.
  factory->LockServer(true);
  factory.Reset();
  EXPECT_EQ(module->CanUnloadNow(), S_FALSE) << "the server is locked";
  // Unlocking goes through a factory, so a second one is fetched just to undo the lock taken by
  // the first.
  ASSERT_EQ(module->GetClassObject(kClsidWin32BinaryScanner, IClassFactory::kIid, factory.PutVoid()), S_OK);
  factory->LockServer(false);
  factory.Reset();
  EXPECT_EQ(module->CanUnloadNow(), S_OK);

  void* object = nullptr;
  EXPECT_EQ(module->GetClassObject(CLSID{0x12345678, 1, 2, {}}, IClassFactory::kIid, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ComponentLoaderTest, AnUnknownProgIdOrAMissingModuleFailsWithAReason) {
  host::ComponentLoader loader(registry_, "");
  void* object = nullptr;
  std::string error;
  EXPECT_EQ(loader.Create("No.Such.Component.1", IUnknown::kIid, &object, &error), CO_E_CLASSSTRING);
  EXPECT_NE(error.find("No.Such.Component.1"), std::string::npos);

  // A registration that points at a module file that is not there.
  const std::string clsid = kClsidWin32BinaryParser.ToString();
  // These two default values form the lookup chain: the ProgID leads to the CLSID, and the CLSID
  // leads to the module file.
  registry_.SetString(platform::Hive::ClassesRoot, "Pelcor.Win32BinaryParser.1\\CLSID", "", clsid);
  registry_.SetString(platform::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "", "/no/such/Quorvane.so");
  // 126 is the Win32 code for a module that could not be found.
  EXPECT_EQ(loader.Create("Pelcor.Win32BinaryParser.1", IUnknown::kIid, &object, &error), StatusFromWin32(126));
  EXPECT_NE(error.find("/no/such/Quorvane.so"), std::string::npos);
}

}  // namespace
