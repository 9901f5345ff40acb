#include "frame/Registration.h"

#include <string>

#include "frame/Components.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace frame {

namespace {

using platform::Hive;

// Values of the module's AppID entry that the host only displays.
constexpr const char* kRelease = "1.0.0.0";
constexpr const char* kReleaseDate = "2026-12-18";
// Serves both as the key name below the library and as the Version value of each interface; the
// two must agree for the library to be found.
constexpr const char* kTypeLibraryVersion = "1.0";

// Drops a final ".1": "Lib.Thing.1" gives "Lib.Thing", while "Lib.Thing.2" and a bare ".1" come
// back unchanged.
std::string VersionIndependent(std::string_view progId) {
  std::string id(progId);
  if (id.size() > 2 && id.compare(id.size() - 2, 2, ".1") == 0) id.resize(id.size() - 2);
  return id;
}

std::string ClassDescription(const ComponentInfo& c) {
  return std::string(c.name) + " Class";
}

// The registration's changes of the classes hive, made in memory and saved
// by the registry in one step: a reader never sees half a registration.
class RegistryWriter {
 public:
  explicit RegistryWriter(platform::RegistryHive& hive) : hive_(hive) {}
  void Key(const std::string& key) {
    if (std::vector<std::string> names; Split(key, names)) hive_.Create(names);
  }
  void Value(const std::string& key, const std::string& name, const std::string& value) {
    std::vector<std::string> names;
    if (!Split(key, names)) return;
    auto [it, inserted] = hive_.Create(names).values.try_emplace(platform::RegistryHive::Fold(name));
    if (inserted) it->second.name = name;
    it->second.data = value;
  }
  // A key that is already gone is no error: unregistration is idempotent.
  void Remove(const std::string& key) {
    if (std::vector<std::string> names; Split(key, names)) hive_.Remove(names);
  }
  platform::Registry::Status Result() const { return failed_; }

 private:
  bool Split(const std::string& key, std::vector<std::string>& names) {
    if (const auto code = platform::RegistryHive::SplitPath(key, names); code != 0 && failed_ == 0)
      failed_ = static_cast<platform::Registry::Status>(code);
    return failed_ == 0;
  }
  platform::RegistryHive& hive_;
  platform::Registry::Status failed_ = 0;
};

// Runs `write` on the classes hive under the registry's lock.
template <typename Write>
HRESULT Changing(platform::Registry& registry, const Write& write) {
  const platform::Registry::Status status = registry.Update(Hive::ClassesRoot, [&](platform::RegistryHive& hive) {
    RegistryWriter w(hive);
    write(w);
    return w.Result();
  });
  return status == 0 ? S_OK : SELFREG_E_CLASS;
}

void WriteComponent(RegistryWriter& w, const ComponentInfo& c, const std::string& modulePath) {
  const std::string clsid = c.clsid.ToString();
  const std::string description = ClassDescription(c);
  const std::string progId(c.progId);
  const std::string independent = VersionIndependent(c.progId);

  // Both ProgIDs lead to the class identifier, and CurVer leads from the version-independent one
  // to the current version.
  w.Value(progId, "", description);
  w.Value(progId + "\\CLSID", "", clsid);
  w.Value(independent, "", description);
  w.Value(independent + "\\CLSID", "", clsid);
  w.Value(independent + "\\CurVer", "", progId);

  const std::string key = "CLSID\\" + clsid;
  w.Value(key, "", description);
  w.Value(key + "\\ProgID", "", progId);
  w.Value(key + "\\VersionIndependentProgID", "", independent);
  // A marker key without a value: its presence is the whole message.
  w.Key(key + "\\Programmable");
  w.Value(key + "\\InprocServer32", "", modulePath);
  // Without this value COM treats the class as bound to the main thread, so an empty model is left
  // out rather than written as an empty string.
  if (!c.threadingModel.empty()) w.Value(key + "\\InprocServer32", "ThreadingModel", std::string(c.threadingModel));
  w.Value(key + "\\TypeLib", "", kLibidQuorvane.ToString());
  if (c.hasAppId) w.Value(key, "AppID", kAppIdQuorvane.ToString());
  if (c.isVerificationPlugIn) {
    w.Value(key, "Description", std::string(c.description));
    // Membership in the category lets a host list the verification plug-ins from the registry
    // without loading them.
    w.Key(key + "\\Implemented Categories\\" + kCatidVerificationPlugIns.ToString());
  }
}

void WriteTypeLibrary(RegistryWriter& w, const std::string& modulePath) {
  const std::string lib = "TypeLib\\" + kLibidQuorvane.ToString();
  const std::string version = lib + "\\" + kTypeLibraryVersion;
  w.Value(version, "", std::string(kTypeLibraryDescription));
  // The "0" in the path is the neutral locale of the type library layout.
  w.Value(version + "\\0\\win32", "", modulePath);
  w.Value(version + "\\FLAGS", "", "0");
  w.Value(version + "\\HELPDIR", "", platform::FolderOf(modulePath));
  for (const ComponentInfo& c : kComponents) {
    const std::string key = "Interface\\" + c.dualInterface.ToString();
    w.Value(key, "", std::string(c.dualInterfaceName) + " Interface");
    w.Value(key + "\\TypeLib", "", kLibidQuorvane.ToString());
    w.Value(key + "\\TypeLib", "Version", kTypeLibraryVersion);
  }
}

}  // namespace

HRESULT RegisterModule(platform::Registry& registry, const std::string& modulePath) {
  return Changing(registry, [&](RegistryWriter& w) {
    const std::string appId = "AppID\\" + kAppIdQuorvane.ToString();
    w.Value(appId, "", std::string(kAppIdDescription));
    const std::string moduleKey = "AppID\\" + std::string(kModuleFileName);
    w.Value(moduleKey, "AppID", kAppIdQuorvane.ToString());
    w.Value(moduleKey, "Release", kRelease);
    w.Value(moduleKey, "Date", kReleaseDate);
    for (const ComponentInfo& c : kComponents) WriteComponent(w, c, modulePath);
    WriteTypeLibrary(w, modulePath);
  });
}

HRESULT UnregisterModule(platform::Registry& registry) {
  return Changing(registry, [](RegistryWriter& w) {
    for (const ComponentInfo& c : kComponents) {
      w.Remove(std::string(c.progId));
      w.Remove(VersionIndependent(c.progId));
      w.Remove("CLSID\\" + c.clsid.ToString());
      w.Remove("Interface\\" + c.dualInterface.ToString());
    }
    w.Remove("TypeLib\\" + kLibidQuorvane.ToString());
    w.Remove("AppID\\" + kAppIdQuorvane.ToString());
    w.Remove("AppID\\" + std::string(kModuleFileName));
  });
}

}  // namespace frame
