// Creation of the framework objects by class, as components do when they
// send events, with typed shortcuts.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "frame/ComPtr.h"
#include "frame/FrameworkObjects.h"
#include "host/CTag.h"
#include "host/CText.h"

namespace host {

/// Creates a framework object of class `clsid` and queries it for `iid`;
/// REGDB_E_CLASSNOTREG for a class the framework does not have.
frame::HRESULT CreateFrameworkObject(const frame::CLSID& clsid, const frame::IID& iid, void** object);

frame::ComPtr<frame::ITag> NewTag(const std::u16string& text, const std::u16string& name, bool isStart, bool isEnd,
                                  bool isInline);
frame::ComPtr<frame::IText> NewText(const std::u16string& text);

namespace detail {
// The rare paths of the refills and checks below, kept out of line: a new
// object for a slot that someone else holds as well, and the comparison of
// type information by name.
void RenewTag(frame::ComPtr<frame::ITag>& slot, std::u16string_view text, std::u16string_view name, bool isStart,
              bool isEnd, bool isInline);
void RenewText(frame::ComPtr<frame::IText>& slot, std::u16string_view text);
bool IsTagClass(const std::type_info& type);
bool IsTextClass(const std::type_info& type);

// True when `slot`'s reference is the only one left. A slot holds only
// objects the refills below made, so its object is known to be an `Object`;
// reading the count, instead of a reference taken and given back, costs no
// atomic write per event.
template <class Object, class I>
bool HeldOnlyBy(const frame::ComPtr<I>& slot) {
  return slot && static_cast<const Object*>(slot.Get())->UseCount() == 1;
}
}  // namespace detail

/// Sets `slot` to a tag or text of these values. The object already in the
/// slot is refilled when nobody else holds it (the sink let it go), so that
/// a sender of many events does not make an object per event; otherwise the
/// slot gets a new one and the holder keeps the old one unchanged. A slot
/// must be empty or hold what the same calls put there. A refilled object
/// only refers to `text` and `name`: they must stay as they are until
/// EndLoan, which the sender calls once it has handed the object over. An
/// object that someone else holds by then takes its own copy. An event of
/// a long run thus costs no copy on its way to a sink that reads it at
/// once. (Inline: every event of a conversion passes here.)
inline void LendTag(frame::ComPtr<frame::ITag>& slot, std::u16string_view text, std::u16string_view name, bool isStart,
                    bool isEnd, bool isInline) {
  if (detail::HeldOnlyBy<CTag>(slot))
    static_cast<CTag*>(slot.Get())->Lend(text, name, isStart, isEnd, isInline);
  else
    detail::RenewTag(slot, text, name, isStart, isEnd, isInline);
}
inline void LendText(frame::ComPtr<frame::IText>& slot, std::u16string_view text) {
  if (detail::HeldOnlyBy<CText>(slot))
    static_cast<CText*>(slot.Get())->Lend(text);
  else
    detail::RenewText(slot, text);
}
// An object held by the slot alone is refilled before anyone reads it
// again; one held elsewhere as well must not refer to the sender's units.
inline void EndLoan(frame::ComPtr<frame::ITag>& slot) {
  if (slot && !detail::HeldOnlyBy<CTag>(slot)) static_cast<CTag*>(slot.Get())->Keep();
}
inline void EndLoan(frame::ComPtr<frame::IText>& slot) {
  if (slot && !detail::HeldOnlyBy<CText>(slot)) static_cast<CText*>(slot.Get())->Keep();
}
/// A segment object of identifier `id`, refilled as the tags and texts are.
void RefillSegment(frame::ComPtr<frame::ISegment>& slot, std::int32_t id);

/// `object` as the host's own event class, or null: whoever reads an event
/// can then take its properties where they are instead of copying them
/// out. A module holds a copy of the classes of its own, whose type
/// information equals the host's by name; `known` remembers the type found
/// last, so that a check mostly costs a comparison of addresses.
inline const CTag* AsHostTag(const frame::ITag& object, const std::type_info*& known) {
  const std::type_info& type = typeid(object);
  if (&type != known) {
    if (!detail::IsTagClass(type)) return nullptr;
    known = &type;
  }
  return static_cast<const CTag*>(&object);
}
inline const CText* AsHostText(const frame::IText& object, const std::type_info*& known) {
  const std::type_info& type = typeid(object);
  if (&type != known) {
    if (!detail::IsTextClass(type)) return nullptr;
    known = &type;
  }
  return static_cast<const CText*>(&object);
}

frame::ComPtr<frame::IProperty> NewProperty(const std::u16string& name, const std::u16string& value);
frame::ComPtr<frame::IDocumentInformation> NewDocumentInformation();
frame::ComPtr<frame::ISegment> NewSegment(std::int32_t id);

}  // namespace host
