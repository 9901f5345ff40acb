/*
 * Stores the segment's number, read and written through the shared property helpers.
 */
#include "host/CSegment.h"

#include "host/PropertyAccess.h"

namespace host {

frame::HRESULT CSegment::get_Id(std::int32_t* value) {
  return ReadProperty(id_, value);
}
frame::HRESULT CSegment::put_Id(std::int32_t value) {
  return WriteProperty(id_, value);
}

}  // namespace host
