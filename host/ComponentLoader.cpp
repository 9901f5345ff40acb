#include "host/ComponentLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "frame/Unknown.h"
#include "platform/LastError.h"
#include "platform/Registry.h"

namespace host {

using frame::HRESULT;
using platform::Hive;

namespace {

using GetClassObjectFn = HRESULT (*)(const frame::CLSID*, const frame::IID*, void**);
using NoArgumentFn = HRESULT (*)();

constexpr const char* kModuleFile = "Quorvane.so";
constexpr HRESULT kModuleNotFound = frame::StatusFromWin32(126);  // ERROR_MOD_NOT_FOUND
constexpr HRESULT kProcNotFound = frame::StatusFromWin32(127);    // ERROR_PROC_NOT_FOUND

constexpr const char* kRegisterHint = "; `quorvane register` registers the module installed with this program";

// The system's text for a Windows error code, without its line end.
std::string Reason(platform::DWORD code) {
  std::string text = platform::SystemMessage(code).value_or("error " + std::to_string(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

// Whether a query that found nothing failed to read the hive, rather than
// finding the entry missing (or of the wrong type, which registering mends).
bool HiveUnreadable() {
  const platform::DWORD code = platform::GetLastError();
  return code != platform::kErrorSuccess && code != platform::kErrorFileNotFound &&
         code != platform::kErrorInvalidDataType;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

// The cast makes a negative status print as its usual hexadecimal form, such as 0x80004005. That
// is ten characters and a terminator, which fits the buffer.
std::string StatusText(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

}  // namespace

std::unique_ptr<LoadedModule> LoadedModule::Load(const std::string& path, std::string* error) {
  // RTLD_LOCAL: each module keeps its own symbols, as separate DLLs would.
  // RTLD_NODELETE: a module once loaded stays mapped until the process
  // ends, as a host keeps its in-process servers. Unmapping it on the way
  // out cost every command a tenth of a millisecond and freed nothing that
  // the exit would not; a module loaded again gets the same copy.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* reason = dlerror();
    if (error)
      *error = "cannot load the component module " + path + ": " + (reason ? reason : "unknown reason") + kRegisterHint;
    return nullptr;
  }
  return std::unique_ptr<LoadedModule>(new LoadedModule(handle, path));
}

LoadedModule::~LoadedModule() {
  // Unloading is only safe when the module says no object of it is alive.
  if (CanUnloadNow() == frame::S_OK) dlclose(handle_);
}

// Null when the module does not export the name; the callers below turn that into a status.
void* LoadedModule::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

HRESULT LoadedModule::GetClassObject(const frame::CLSID& clsid, const frame::IID& iid, void** object) const {
  auto fn = reinterpret_cast<GetClassObjectFn>(Symbol("DllGetClassObject"));
  return fn ? fn(&clsid, &iid, object) : kProcNotFound;
}

// A module without this export answers S_FALSE, "still in use", so the destructor leaves its
// handle open.
HRESULT LoadedModule::CanUnloadNow() const {
  auto fn = reinterpret_cast<NoArgumentFn>(Symbol("DllCanUnloadNow"));
  return fn ? fn() : frame::S_FALSE;
}

HRESULT LoadedModule::RegisterServer() const {
  auto fn = reinterpret_cast<NoArgumentFn>(Symbol("DllRegisterServer"));
  return fn ? fn() : kProcNotFound;
}

HRESULT LoadedModule::UnregisterServer() const {
  auto fn = reinterpret_cast<NoArgumentFn>(Symbol("DllUnregisterServer"));
  return fn ? fn() : kProcNotFound;
}

ComponentLoader::ComponentLoader(platform::Registry& registry, std::string bundledModule)
    : registry_(registry), bundledModule_(std::move(bundledModule)) {}

ComponentLoader::ComponentLoader(platform::Registry& registry, BesideProgram)
    : registry_(registry), bundledBesideProgram_(true) {}

const std::string& ComponentLoader::BundledModule() {
  std::call_once(bundledFound_, [this] {
    if (bundledBesideProgram_) bundledModule_ = ProgramModule();
  });
  return bundledModule_;
}

ComponentLoader::~ComponentLoader() = default;

std::string ComponentLoader::ProgramModule() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return kModuleFile;
  self[n] = '\0';
  const std::filesystem::path folder = std::filesystem::path(self).parent_path();
  // The build tree keeps the module beside the program, an installation in
  // its module folder.
  const std::filesystem::path beside = folder / kModuleFile;
  if (::access(beside.c_str(), F_OK) == 0) return beside.string();
  return (folder / QUORVANE_MODULE_FROM_PROGRAM / kModuleFile).lexically_normal().string();
}

// The lock is held during the load, so two threads asking for one path cannot both load it. The
// returned pointer stays valid until the loader goes, because the map owns the module and entries
// are not removed. A failed load is not remembered, and the next call tries again.
const LoadedModule* ComponentLoader::ModuleAt(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto found = modules_.find(path);
  if (found != modules_.end()) return found->second.get();
  std::unique_ptr<LoadedModule> module = LoadedModule::Load(path, error);
  if (!module) return nullptr;
  return modules_.emplace(path, std::move(module)).first->second.get();
}

HRESULT ComponentLoader::RegisterBundled(std::string* error) {
  return WithBundled(error, "registration", &LoadedModule::RegisterServer);
}

HRESULT ComponentLoader::UnregisterBundled(std::string* error) {
  return WithBundled(error, "unregistration", &LoadedModule::UnregisterServer);
}

HRESULT ComponentLoader::WithBundled(std::string* error, const char* what, HRESULT (LoadedModule::*call)() const) {
  const std::string& bundled = BundledModule();
  if (bundled.empty()) {
    if (error) *error = "no component module is installed beside the program";
    return kModuleNotFound;
  }
  const LoadedModule* module = ModuleAt(bundled, error);
  if (!module) return kModuleNotFound;
  platform::SetLastError(platform::kErrorSuccess);
  HRESULT hr = (module->*call)();
  if (frame::Failed(hr) && error) {
    // The registry's last error, set in the module, tells why.
    const platform::DWORD code = platform::GetLastError();
    *error = std::string(what) + " of " + bundled + " in the registry folder " + registry_.Folder() + " failed (" +
             (code != platform::kErrorSuccess ? Reason(code) : StatusText(hr)) + ")";
  }
  return hr;
}

HRESULT ComponentLoader::ReadFailure(std::string* error) const {
  const platform::DWORD code = platform::GetLastError();
  if (error) *error = "cannot read the registry file " + registry_.HiveFile(Hive::ClassesRoot) + ": " + Reason(code);
  return frame::StatusFromWin32(code);
}

HRESULT ComponentLoader::ResolveClsid(std::string_view progId, frame::CLSID* clsid, std::string* error) {
  const std::string id(progId);
  std::optional<std::string> text = registry_.QueryString(Hive::ClassesRoot, id + "\\CLSID", "");
  if (!text && HiveUnreadable()) return ReadFailure(error);
  if (!text && !BundledModule().empty()) {
    // A fresh installation: the program's module has not been registered yet.
    if (HRESULT hr = RegisterBundled(error); frame::Failed(hr)) return hr;
    text = registry_.QueryString(Hive::ClassesRoot, id + "\\CLSID", "");
  }
  if (!text) {
    if (error) *error = "the ProgID " + id + " is not registered";
    return frame::CO_E_CLASSSTRING;
  }
  std::optional<platform::Guid> guid = platform::Guid::Parse(*text);
  if (!guid) {
    if (error) *error = "the ProgID " + id + " names a malformed class identifier: " + *text;
    return frame::CO_E_CLASSSTRING;
  }
  *clsid = *guid;
  return frame::S_OK;
}

HRESULT ComponentLoader::Create(std::string_view progId, const frame::IID& iid, void** object, std::string* error) {
  if (!object) return frame::E_POINTER;
  *object = nullptr;
  frame::CLSID clsid;
  if (HRESULT hr = ResolveClsid(progId, &clsid, error); frame::Failed(hr)) return hr;

  const std::string classKey = "CLSID\\" + clsid.ToString();
  std::optional<std::string> modulePath = registry_.QueryString(Hive::ClassesRoot, classKey + "\\InprocServer32", "");
  if (!modulePath && HiveUnreadable()) return ReadFailure(error);
  if (const std::string& own = BundledModule(); !own.empty() && !(modulePath && SameFile(*modulePath, own))) {
    // The entry names another build's module, one that has gone, or none:
    // this program uses its own, registered again.
    if (HRESULT hr = RegisterBundled(error); frame::Failed(hr)) return hr;
    modulePath = own;
  }
  if (!modulePath || modulePath->empty()) {
    if (error) *error = "the class " + clsid.ToString() + " of " + std::string(progId) + " is not registered";
    return frame::REGDB_E_CLASSNOTREG;
  }
  const LoadedModule* module = ModuleAt(*modulePath, error);
  if (!module) return kModuleNotFound;

  frame::ComPtr<frame::IClassFactory> factory;
  HRESULT hr = module->GetClassObject(clsid, frame::IClassFactory::kIid, factory.PutVoid());
  if (frame::Failed(hr)) {
    if (error)
      *error = "the module " + *modulePath + " has no class factory for " + std::string(progId) + " (" +
               StatusText(hr) + ")";
    return hr;
  }
  hr = factory->CreateInstance(nullptr, iid, object);
  if (frame::Failed(hr) && error) {
    *error = hr == frame::CLASS_E_CLASSNOTAVAILABLE
                 ? "the component " + std::string(progId) + " is not available in this build (" + StatusText(hr) + ")"
                 : "the component " + std::string(progId) + " could not be created (" + StatusText(hr) + ")";
  }
  return hr;
}

}  // namespace host
