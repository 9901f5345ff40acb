// Reference counting and interface queries for an object implementing the
// interfaces `Interfaces...`; every live object counts towards the module's
// object count, so the module stays loaded while the host holds one.
#pragma once

#include <atomic>
#include <tuple>
#include <type_traits>

#include "frame/ComPtr.h"
#include "frame/Module.h"
#include "frame/Unknown.h"

namespace frame {

template <class... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0);
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

 public:
  ComObject() { CModule::Instance().ObjectCreated(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { CModule::Instance().ObjectDestroyed(); }

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) {
      return E_POINTER;
    }
    *object = nullptr;
    if (iid == IUnknown::kIid) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!(FindInterface<Interfaces>(iid, object) || ...)) {
      if (void* extra = QueryExtraInterface(iid)) {
        *object = extra;
      } else {
        return E_NOINTERFACE;
      }
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      delete this;
    }
    return left;
  }

 protected:
  /// Interfaces answered besides those in the list (empty dual interfaces,
  /// for example); the result is a pointer to the interface, not AddRef'ed.
  virtual void* QueryExtraInterface(const IID&) { return nullptr; }

 private:
  template <class I>
  bool FindInterface(const IID& iid, void** object) {
    if (iid != I::kIid) {
      return false;
    }
    *object = static_cast<I*>(this);
    return true;
  }

  std::atomic<ULONG> refs_{0};
};

/// Creates an object of class `T` and returns the first reference to it.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}
}  // namespace frame
