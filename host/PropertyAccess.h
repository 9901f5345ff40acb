// The body every framework object property shares: an out parameter that is
// checked, or a value that is stored.
#pragma once

#include "frame/ComTypes.h"

namespace host {

template <class T>
frame::HRESULT ReadProperty(const T& field, T* out) {
  if (!out) return frame::E_POINTER;
  *out = field;
  return frame::S_OK;
}

template <class T>
frame::HRESULT WriteProperty(T& field, const T& value) {
  field = value;
  return frame::S_OK;
}

}  // namespace host
