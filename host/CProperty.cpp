/*
 * Stores a name and a value as independent strings, with reads and writes going through the shared
 * property helpers, whose result codes are returned unchanged.
 */
#include "host/CProperty.h"

#include "host/PropertyAccess.h"

namespace host {

using frame::HRESULT;

HRESULT CProperty::get_Name(std::u16string* value) {
  return ReadProperty(name_, value);
}
HRESULT CProperty::put_Name(const std::u16string& value) {
  return WriteProperty(name_, value);
}
HRESULT CProperty::get_Value(std::u16string* value) {
  return ReadProperty(value_, value);
}
HRESULT CProperty::put_Value(const std::u16string& value) {
  return WriteProperty(value_, value);
}

}  // namespace host
