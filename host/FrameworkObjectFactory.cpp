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
