// Creation of the framework objects by class, as components do when they
// send events, with typed shortcuts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "frame/ComPtr.h"
#include "frame/FrameworkObjects.h"
#include "host/CTag.h"

namespace host {

/// Creates a framework object of class `clsid` and queries it for `iid`;
/// REGDB_E_CLASSNOTREG for a class the framework does not have.
frame::HRESULT CreateFrameworkObject(const frame::CLSID& clsid, const frame::IID& iid, void** object);

/// A new event object of these values, as every event is sent in one.
frame::ComPtr<frame::ITag> NewTag(const std::u16string& text, const std::u16string& name, bool isStart, bool isEnd,
                                  bool isInline);
frame::ComPtr<frame::IText> NewText(const std::u16string& text);
frame::ComPtr<frame::IProperty> NewProperty(const std::u16string& name, const std::u16string& value);
frame::ComPtr<frame::IDocumentInformation> NewDocumentInformation();
frame::ComPtr<frame::ISegment> NewSegment(std::int32_t id);

/// Sets `slot` to a new tag or text of these values; EndLoan does nothing.
/// (Still called by the output visitor of markup/.)
void LendTag(frame::ComPtr<frame::ITag>& slot, std::u16string_view text, std::u16string_view name, bool isStart,
             bool isEnd, bool isInline);
void LendText(frame::ComPtr<frame::IText>& slot, std::u16string_view text);
inline void EndLoan(frame::ComPtr<frame::ITag>&) {}
inline void EndLoan(frame::ComPtr<frame::IText>&) {}

/// `object` as the host's own tag class, or null; `known` remembers the
/// type found last. (Still called by the writer component of backward/.)
inline const CTag* AsHostTag(const frame::ITag& object, const std::type_info*& known) {
  const std::type_info& type = typeid(object);
  if (&type != known) {
    if (type != typeid(CTag)) return nullptr;
    known = &type;
  }
  return static_cast<const CTag*>(&object);
}

}  // namespace host
