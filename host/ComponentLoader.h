// Creation of components by ProgID, as the host framework does it: ProgID
// -> CLSID -> InprocServer32 -> load the module -> DllGetClassObject -> class
// factory -> instance. The program always uses its own module: a fresh
// installation, or a registry that names another module or one that has
// gone, gets the program's module registered (again) on first use.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "frame/ComPtr.h"
#include "frame/ComTypes.h"

namespace platform {
class Registry;
}

namespace host {

/// One loaded component module. Modules stay loaded until the loader goes
/// (and mapped until the process ends), and the loader must outlive every
/// component it created.
class LoadedModule {
 public:
  static std::unique_ptr<LoadedModule> Load(const std::string& path, std::string* error);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  frame::HRESULT GetClassObject(const frame::CLSID& clsid, const frame::IID& iid, void** object) const;
  frame::HRESULT CanUnloadNow() const;
  frame::HRESULT RegisterServer() const;
  frame::HRESULT UnregisterServer() const;
  const std::string& Path() const { return path_; }

 private:
  LoadedModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* Symbol(const char* name) const;
  void* handle_;
  std::string path_;
};

class ComponentLoader {
 public:
  /// `bundledModule` is the program's own module, registered when a ProgID
  /// is missing or its class names another module; empty for none.
  ComponentLoader(platform::Registry& registry, std::string bundledModule);
  /// The bundled module is the running program's own (ProgramModule()),
  /// found when first needed.
  struct BesideProgram {};
  ComponentLoader(platform::Registry& registry, BesideProgram);
  ~ComponentLoader();

  /// Creates the component registered as `progId` and queries it for `iid`.
  /// On failure returns the status and sets `error` to what went wrong.
  frame::HRESULT Create(std::string_view progId, const frame::IID& iid, void** object, std::string* error);

  template <class I>
  frame::ComPtr<I> Create(std::string_view progId, frame::HRESULT* status, std::string* error) {
    frame::ComPtr<I> result;
    *status = Create(progId, I::kIid, result.PutVoid(), error);
    return result;
  }

  /// Registers the bundled module (what `quorvane register` does).
  frame::HRESULT RegisterBundled(std::string* error);
  frame::HRESULT UnregisterBundled(std::string* error);

  /// The module file that belongs to the running program: beside it, or
  /// in the module folder of its installation.
  static std::string ProgramModule();

 private:
  const LoadedModule* ModuleAt(const std::string& path, std::string* error);
  /// Calls the (un)registration entry `call` of the bundled module.
  frame::HRESULT WithBundled(std::string* error, const char* what, frame::HRESULT (LoadedModule::*call)() const);
  frame::HRESULT ResolveClsid(std::string_view progId, frame::CLSID* clsid, std::string* error);
  /// Names the classes hive file and why it could not be read (the last error).
  frame::HRESULT ReadFailure(std::string* error) const;

  const std::string& BundledModule();

  platform::Registry& registry_;
  bool bundledBesideProgram_ = false;
  std::once_flag bundledFound_;
  std::string bundledModule_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<LoadedModule>> modules_;
};

}  // namespace host
