/*
 * Implements the text property through PropertyUnits: reads copy out, writes end any loan.
 */
#include "host/CText.h"

#include "host/PropertyAccess.h"

namespace host {

frame::HRESULT CText::get_Text(std::u16string* value) {
  return ReadProperty(text_, value);
}
frame::HRESULT CText::put_Text(const std::u16string& value) {
  return WriteProperty(text_, value);
}

}  // namespace host
