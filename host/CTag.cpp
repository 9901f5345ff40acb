/*
 * Implements the tag object's properties by passing each one to the shared accessors. Reads fail
 * with E_POINTER on a null out pointer. The two texts use the PropertyUnits overloads, so a read
 * copies the units even while they are lent, and a write takes its own copy and ends the loan.
 */
#include "host/CTag.h"

#include "host/PropertyAccess.h"

namespace host {

using frame::HRESULT;

HRESULT CTag::get_Text(std::u16string* value) {
  return ReadProperty(text_, value);
}
HRESULT CTag::put_Text(const std::u16string& value) {
  return WriteProperty(text_, value);
}
HRESULT CTag::get_Name(std::u16string* value) {
  return ReadProperty(name_, value);
}
HRESULT CTag::put_Name(const std::u16string& value) {
  return WriteProperty(name_, value);
}
HRESULT CTag::get_IsEndTag(std::int32_t* value) {
  return ReadProperty(isEnd_, value);
}
HRESULT CTag::put_IsEndTag(std::int32_t value) {
  return WriteProperty(isEnd_, value);
}
HRESULT CTag::get_IsStartTag(std::int32_t* value) {
  return ReadProperty(isStart_, value);
}
// The number is stored as given: 5 reads back as 5, and StartFlag only tests for nonzero.
HRESULT CTag::put_IsStartTag(std::int32_t value) {
  return WriteProperty(isStart_, value);
}
HRESULT CTag::get_IsInline(std::int32_t* value) {
  return ReadProperty(isInline_, value);
}
HRESULT CTag::put_IsInline(std::int32_t value) {
  return WriteProperty(isInline_, value);
}

}  // namespace host
