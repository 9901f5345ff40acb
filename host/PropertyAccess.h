// The body every framework object property shares: an out parameter that is
// checked, or a value that is stored.
#pragma once

#include <algorithm>
#include <memory>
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

/// The units of a text property of an event object, which is refilled for
/// every event: within the room it has, a refill copies the units and
/// nothing else (a std::u16string would first clear what it grows by, or
/// check its arguments for overlap). A refill may also only lend the
/// units: the property then refers to the sender's, until Keep.
class PropertyUnits {
 public:
  void Assign(std::u16string_view from) {
    if (from.size() > capacity_) {
      const std::size_t room = std::max(from.size(), 2 * capacity_);
      units_ = std::make_unique_for_overwrite<char16_t[]>(room);
      capacity_ = room;
    }
    if (!from.empty()) std::char_traits<char16_t>::move(units_.get(), from.data(), from.size());
    size_ = from.size();
    lent_ = {};
    lending_ = false;
  }
  /// Refers to `from`, which must stay as it is until Keep or the next
  /// Assign or Lend.
  void Lend(std::u16string_view from) {
    lent_ = from;
    lending_ = true;
  }
  /// Copies lent units, so that the property no longer refers to them.
  void Keep() {
    if (lending_) Assign(lent_);
  }
  std::u16string_view View() const { return lending_ ? lent_ : std::u16string_view(units_.get(), size_); }

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::u16string_view lent_;
  bool lending_ = false;
};

inline frame::HRESULT ReadProperty(const PropertyUnits& field, std::u16string* out) {
  if (!out) return frame::E_POINTER;
  out->assign(field.View());
  return frame::S_OK;
}

inline frame::HRESULT WriteProperty(PropertyUnits& field, const std::u16string& value) {
  field.Assign(value);
  return frame::S_OK;
}

}  // namespace host
