// The class factory of one component: creates instances for the host and
// keeps the module loaded while the host holds a lock on it.
#pragma once

#include "frame/ComObject.h"
#include "frame/Components.h"

namespace frame {

/// Creates a component and queries it for `iid`.
using ComponentCreator = HRESULT (*)(const IID& iid, void** object);

class CClassFactory final : public ComObject<IClassFactory> {
 public:
  /// `create` is null for a component this build does not provide.
  CClassFactory(const ComponentInfo& component, ComponentCreator create) : component_(component), create_(create) {}

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
  HRESULT LockServer(bool lock) override;

  const ComponentInfo& Component() const { return component_; }

 private:
  const ComponentInfo& component_;
  ComponentCreator create_;
};

/// Creates a new object of class `T` and queries it for `iid`; the usual
/// body of a ComponentCreator.
template <class T>
HRESULT CreateComponent(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<T> instance;
  try {
    instance = MakeObject<T>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return instance->QueryInterface(iid, object);
}

}  // namespace frame
