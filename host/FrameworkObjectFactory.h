// Creation of the framework objects by class, as components do when they
// send events, with typed shortcuts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/ComPtr.h"
#include "frame/FrameworkObjects.h"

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

}  // namespace host
