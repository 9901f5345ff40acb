// The entry points of the component module, with C linkage, through which
// the host loads it, asks for class factories and (un)registers it.

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "backward/Win32BinaryPreviewWriter.h"
#include "backward/Win32BinaryWriter.h"
#include "forward/Win32BinaryInteractiveParser.h"
#include "forward/Win32BinaryParser.h"
#include "frame/ClassFactory.h"
#include "frame/Components.h"
#include "frame/Module.h"
#include "frame/Registration.h"
#include "platform/Registry.h"
#include "scanner/Win32BinaryScanner.h"
#include "verifier/Win32BinaryVerifier.h"

namespace {

using namespace frame;

// Components this build provides; a class without a creator answers
// CLASS_E_CLASSNOTAVAILABLE from its factory.
struct ComponentEntry {
  const CLSID& clsid;
  ComponentCreator create;
};

const ComponentEntry kCreators[] = {
    {kClsidWin32BinaryParser, forward::CreateWin32BinaryParser},
    {kClsidWin32BinaryWriter, backward::CreateWin32BinaryWriter},
    {kClsidWin32BinaryPreviewWriter, backward::CreateWin32BinaryPreviewWriter},
    {kClsidWin32BinaryScanner, scanner::CreateWin32BinaryScanner},
    {kClsidWin32BinaryInteractiveParser, forward::CreateWin32BinaryInteractiveParser},
    {kClsidWin32BinaryVerifier, verifier::CreateWin32BinaryVerifier},
};

ComponentCreator CreatorOf(const CLSID& clsid) {
  for (const ComponentEntry& entry : kCreators)
    if (entry.clsid == clsid) return entry.create;
  return nullptr;
}

std::string ModuleLoadedName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleLoadedName), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

// The load entry: records the module instance when the loader maps it.
__attribute__((constructor)) void ModuleLoaded() {
  CModule::Instance().RecordPath(ModuleLoadedName());
}

}  // namespace

#define QUORVANE_EXPORT extern "C" __attribute__((visibility("default")))

QUORVANE_EXPORT frame::HRESULT DllGetClassObject(const frame::CLSID* clsid, const frame::IID* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  const ComponentInfo* component = FindComponent(*clsid);
  if (!component) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    ComPtr<CClassFactory> factory = MakeObject<CClassFactory>(*component, CreatorOf(*clsid));
    return factory->QueryInterface(*iid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

QUORVANE_EXPORT frame::HRESULT DllCanUnloadNow() {
  return CModule::Instance().CanUnload() ? S_OK : S_FALSE;
}

QUORVANE_EXPORT frame::HRESULT DllRegisterServer() {
  try {
    platform::Registry registry;
    return RegisterModule(registry, CModule::Instance().Path());
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

QUORVANE_EXPORT frame::HRESULT DllUnregisterServer() {
  try {
    platform::Registry registry;
    return UnregisterModule(registry);
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}
