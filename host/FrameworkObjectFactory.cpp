/*
 * Maps a class id to one of five concrete classes and wraps that in typed makers, so callers need
 * not handle ids or untyped pointers. The property, document information and segment makers go
 * through the same id dispatch, and the property and segment makers then fill the object through
 * its setters. The tag and text makers construct the class with its values at once. No state is
 * kept between calls.
 */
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
  // Clears the result for an unknown class, so the caller is not left with a stale pointer; a null
  // `object` is tolerated on this path.
  if (object) *object = nullptr;
  return REGDB_E_CLASSNOTREG;
}

namespace {
// The interface id comes from `I` itself, so the id asked for and the type of the returned pointer
// cannot disagree.
template <class I>
ComPtr<I> Create(const CLSID& clsid) {
  ComPtr<I> object;
  CreateFrameworkObject(clsid, I::kIid, object.PutVoid());
  return object;
}
}  // namespace

// The event objects are made directly, with their values, rather than
// through CreateFrameworkObject and their setters: they are the one kind
// made once per event.
ComPtr<ITag> NewTag(const std::u16string& text, const std::u16string& name, bool isStart, bool isEnd, bool isInline) {
  return ComPtr<ITag>(MakeObject<CTag>(text, name, isStart, isEnd, isInline).Get());
}

ComPtr<IText> NewText(const std::u16string& text) {
  return ComPtr<IText>(MakeObject<CText>(text).Get());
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
