/*
 * Checks a creation request before passing it to the stored creator, and turns LockServer calls
 * into locks on the shared module.
 */
#include "frame/ClassFactory.h"

namespace frame {

HRESULT CClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // A null creator marks a component that cannot be created.
  if (!create_) return CLASS_E_CLASSNOTAVAILABLE;
  return create_(iid, object);
}

HRESULT CClassFactory::LockServer(bool lock) {
  if (lock)
    CModule::Instance().Lock();
  else
    CModule::Instance().Unlock();
  return S_OK;
}

}  // namespace frame
