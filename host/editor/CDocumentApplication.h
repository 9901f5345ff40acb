// The editor's document application: the object a plug-in creates by class
// to open a saved document by name and walk it. The program offers its class
// in the process's table of running class objects while it runs a plug-in.
#pragma once

#include <string>

#include "frame/ComObject.h"
#include "frame/EditorInterfaces.h"
#include "host/editor/CEditorDocument.h"

namespace host {

class CDocumentApplication final : public frame::ComObject<frame::IDocumentApplication> {
 public:
  /// `showUntranslated`: every document it opens is shown as not translated yet.
  explicit CDocumentApplication(bool showUntranslated = false) : showUntranslated_(showUntranslated) {}

  frame::HRESULT Run() override;
  /// Fails with E_FAIL, the reason in the thread's error information, when
  /// the document cannot be read or its header is not a document's; a
  /// fault further on fails the walk where it stands.
  frame::HRESULT OpenDocument(const std::u16string& name) override;
  frame::HRESULT get_CurrentDocument(frame::IEditorDocument** document) override;

 private:
  bool running_ = false;
  bool showUntranslated_;
  frame::ComPtr<CEditorDocument> current_;
};

/// Offers the document application's class (kClsidDocumentApplication) for
/// as long as the object lives.
class DocumentApplicationClass {
 public:
  explicit DocumentApplicationClass(bool showUntranslated = false);
  ~DocumentApplicationClass();
  DocumentApplicationClass(const DocumentApplicationClass&) = delete;
  DocumentApplicationClass& operator=(const DocumentApplicationClass&) = delete;

 private:
  frame::ComPtr<frame::IClassFactory> factory_;
};

}  // namespace host
