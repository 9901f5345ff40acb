// The body every framework object property shares: an out parameter that is
// checked, or a value that is stored.
#pragma once

#include <string>
#include <string_view>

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

/// Copies `from` into `to`, within the capacity `to` has when it suffices:
/// an event object refilled for every event then copies its units and
/// nothing else. `from` must not lie inside `to`.
inline void AssignUnits(std::u16string& to, std::u16string_view from) {
  if (from.size() > to.capacity()) {
    to.assign(from);
    return;
  }
  to.resize(from.size());
  std::char_traits<char16_t>::copy(to.data(), from.data(), from.size());
}

}  // namespace host
