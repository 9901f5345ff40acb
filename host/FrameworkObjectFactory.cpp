#include "host/FrameworkObjectFactory.h"

#include "frame/ClassFactory.h"
#include "host/CDocumentInformation.h"
#include "host/CProperty.h"
#include "host/CSegment.h"
#include "host/CTag.h"
#include "host/CText.h"

namespace host {

using namespace frame;

HRESULT CreateFrameworkObject(const CLSID& clsid, const IID& iid, void** object) {
  if (clsid == kClsidTag) return CreateComponent<CTag>(iid, object);
  if (clsid == kClsidText) return CreateComponent<CText>(iid, object);
  if (clsid == kClsidProperty) return CreateComponent<CProperty>(iid, object);
  if (clsid == kClsidDocumentInformation) return CreateComponent<CDocumentInformation>(iid, object);
  if (clsid == kClsidSegment) return CreateComponent<CSegment>(iid, object);
  if (object) *object = nullptr;
  return REGDB_E_CLASSNOTREG;
}

namespace {
template <class I>
ComPtr<I> Create(const CLSID& clsid) {
  ComPtr<I> object;
  CreateFrameworkObject(clsid, I::kIid, object.PutVoid());
  return object;
}
}  // namespace

ComPtr<ITag> NewTag(const std::u16string& text, const std::u16string& name, bool isStart, bool isEnd, bool isInline) {
  ComPtr<ITag> tag = Create<ITag>(kClsidTag);
  tag->put_Text(text);
  tag->put_Name(name);
  tag->put_IsStartTag(isStart ? 1 : 0);
  tag->put_IsEndTag(isEnd ? 1 : 0);
  tag->put_IsInline(isInline ? 1 : 0);
  return tag;
}

ComPtr<IText> NewText(const std::u16string& text) {
  ComPtr<IText> object = Create<IText>(kClsidText);
  object->put_Text(text);
  return object;
}

namespace {
// True when `slot`'s reference is the only one left. A slot holds only
// objects the refills below made, so its object is known to be an `Object`;
// reading the count, instead of a reference taken and given back, costs no
// atomic write per event.
template <class Object, class I>
bool HeldOnlyBy(const ComPtr<I>& slot) {
  return slot && static_cast<const Object*>(slot.Get())->UseCount() == 1;
}
}  // namespace

void LendTag(ComPtr<ITag>& slot, std::u16string_view text, std::u16string_view name, bool isStart, bool isEnd,
             bool isInline) {
  if (!HeldOnlyBy<CTag>(slot)) {
    slot = NewTag(std::u16string(text), std::u16string(name), isStart, isEnd, isInline);
    return;
  }
  static_cast<CTag*>(slot.Get())->Lend(text, name, isStart, isEnd, isInline);
}

void LendText(ComPtr<IText>& slot, std::u16string_view text) {
  if (!HeldOnlyBy<CText>(slot)) {
    slot = NewText(std::u16string(text));
    return;
  }
  static_cast<CText*>(slot.Get())->Lend(text);
}

// An object held by the slot alone is refilled before anyone reads it
// again; one held elsewhere as well must not refer to the sender's units.
void EndLoan(ComPtr<ITag>& slot) {
  if (slot && !HeldOnlyBy<CTag>(slot)) static_cast<CTag*>(slot.Get())->Keep();
}

void EndLoan(ComPtr<IText>& slot) {
  if (slot && !HeldOnlyBy<CText>(slot)) static_cast<CText*>(slot.Get())->Keep();
}

namespace {
template <class Object, class Interface>
const Object* AsHostObject(const Interface& object, const std::type_info*& known) {
  const std::type_info& type = typeid(object);
  if (&type != known) {
    if (type != typeid(Object)) return nullptr;
    known = &type;
  }
  return static_cast<const Object*>(&object);
}
}  // namespace

const CTag* AsHostTag(const ITag& object, const std::type_info*& known) {
  return AsHostObject<CTag>(object, known);
}

const CText* AsHostText(const IText& object, const std::type_info*& known) {
  return AsHostObject<CText>(object, known);
}

void RefillSegment(ComPtr<ISegment>& slot, std::int32_t id) {
  if (!HeldOnlyBy<CSegment>(slot)) {
    slot = NewSegment(id);
    return;
  }
  slot->put_Id(id);
}

ComPtr<IProperty> NewProperty(const std::u16string& name, const std::u16string& value) {
  ComPtr<IProperty> object = Create<IProperty>(kClsidProperty);
  object->put_Name(name);
  object->put_Value(value);
  return object;
}

ComPtr<IDocumentInformation> NewDocumentInformation() {
  return Create<IDocumentInformation>(kClsidDocumentInformation);
}

ComPtr<ISegment> NewSegment(std::int32_t id) {
  ComPtr<ISegment> object = Create<ISegment>(kClsidSegment);
  object->put_Id(id);
  return object;
}

}  // namespace host
