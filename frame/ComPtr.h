// The one smart pointer for references to COM-style objects: reference
// counts are touched here and nowhere else.
#pragma once

#include <utility>

#include "frame/Unknown.h"

namespace frame {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  /// Takes a new reference to `p`.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) {
      p_->AddRef();
    }
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }

  /// Adopts a reference the caller already owns (no AddRef).
  static ComPtr Attach(T* p) {
    ComPtr result;
    result.p_ = p;
    return result;
  }
  /// Hands the reference to the caller (no Release).
  T* Detach() { return std::exchange(p_, nullptr); }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) {
      p->Release();
    }
  }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  /// For out parameters: releases the current reference first.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  /// Queries the object for interface `U`; empty when it has none.
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> result;
    if (p_) {
      p_->QueryInterface(U::kIid, result.PutVoid());
    }
    return result;
  }

 private:
  T* p_ = nullptr;
};

/// Hands a new reference to an out parameter.
template <class T, class U>
HRESULT CopyOut(const ComPtr<T>& p, U** out) {
  if (!out) {
    return E_POINTER;
  }
  *out = p.Get();
  if (*out) {
    (*out)->AddRef();
  }
  return S_OK;
}

}  // namespace frame
