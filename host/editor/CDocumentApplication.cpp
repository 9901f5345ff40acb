/*
 * Serves document applications to plug-ins through a class factory and opens documents for them.
 * DocumentApplicationClass registers the factory, and each CreateInstance makes a separate
 * application that carries the factory's showUntranslated flag. A caller must call Run before
 * OpenDocument; get_CurrentDocument then gives the document last opened with success.
 */
#include "host/editor/CDocumentApplication.h"

#include "host/document/CDocumentError.h"
#include "platform/ClassObjects.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"

namespace host {

using frame::HRESULT;

HRESULT CDocumentApplication::Run() {
  running_ = true;
  return frame::S_OK;
}

HRESULT CDocumentApplication::OpenDocument(const std::u16string& name) {
  if (!running_) return frame::E_FAIL;
  try {
    // Opened into a local first, so that when Open throws, the document opened before stays
    // current.
    frame::ComPtr<CEditorDocument> opened = CEditorDocument::Open(platform::CodePages::ToUtf8(name));
    if (showUntranslated_) opened->ShowUntranslated();
    current_ = std::move(opened);
    return frame::S_OK;
  } catch (const CDocumentError& e) {
    // Only CDocumentError becomes an HRESULT here; other exceptions pass through to the caller.
    platform::SetThreadErrorInfo({platform::CodePages::FromUtf8(e.what()), u"", frame::IDocumentApplication::kIid});
    return frame::E_FAIL;
  }
}

HRESULT CDocumentApplication::get_CurrentDocument(frame::IEditorDocument** document) {
  if (!document) return frame::E_POINTER;
  *document = nullptr;
  // Before the first successful open the caller gets E_FAIL and a null pointer. Otherwise the
  // temporary copy adds a reference and Detach hands it to the caller, who must release it.
  if (!current_) return frame::E_FAIL;
  *document = frame::ComPtr<CEditorDocument>(current_).Detach();
  return frame::S_OK;
}

namespace {

class CApplicationFactory final : public frame::ComObject<frame::IClassFactory> {
 public:
  explicit CApplicationFactory(bool showUntranslated) : showUntranslated_(showUntranslated) {}
  HRESULT CreateInstance(frame::IUnknown* outer, const frame::IID& iid, void** object) override {
    if (!object) return frame::E_POINTER;
    *object = nullptr;
    if (outer) return frame::CLASS_E_NOAGGREGATION;
    // The temporary holds the new object until QueryInterface has taken the caller's reference; if
    // the interface is refused, the object goes with the temporary.
    return frame::MakeObject<CDocumentApplication>(showUntranslated_)->QueryInterface(iid, object);
  }
  HRESULT LockServer(bool) override { return frame::S_OK; }

 private:
  bool showUntranslated_;
};

}  // namespace

DocumentApplicationClass::DocumentApplicationClass(bool showUntranslated)
    : factory_(frame::ComPtr<frame::IClassFactory>::Attach(
          frame::MakeObject<CApplicationFactory>(showUntranslated).Detach())) {
  platform::RegisterClassObject(frame::kClsidDocumentApplication, factory_.Get());
}

DocumentApplicationClass::~DocumentApplicationClass() {
  // The members are destroyed after this body, so factory_ still holds the object being revoked.
  platform::RevokeClassObject(frame::kClsidDocumentApplication, factory_.Get());
}

}  // namespace host
