// The update visitor's dialog operation: each dialog record is rebuilt with
// its translated texts and written under the target language, followed by
// its dialog init data, which carries the translated combo-box and list-box
// items (translated model → binary resources).
#include <stdexcept>

#include "backward/CUpdateVisitor.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "image/LanguageText.h"
#include "model/dialogs/CDialogResource.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "platform/CodePages.h"

namespace backward {

namespace {

constexpr std::uint16_t kDialogType = 5;
constexpr std::uint16_t kDialogInitType = 240;

constexpr const char* kTraceReady = "\nReady to construct dialog buffer............\n";
constexpr const char* kTraceDeletingDialog = "Deleting source dialog id = %s..........\n";
constexpr const char* kTraceUpdatingDialog = "Updating translated dialog id = %s............\n";
constexpr const char* kTraceDeletingDlgInit = "Deleting source dlginit..........\n";
constexpr const char* kTraceUpdatingDlgInit = "Updating translated dlginit............\n";
constexpr const char* kTraceNoDlgInit = "There is no dlginit with this dialog.\n";

// Rebuilds the dialog init data of dialog `identifierText` from the registry,
// where the text collection has put the translated items, and writes it:
// the write's result, or 0 when the dialog has no dialog init data.
int UpdateDialogInit(CUpdateVisitor& visitor, const std::string& identifierText, std::uint16_t language) {
  model::CDlgInitTable* table = model::CDlgInitRegistry::Instance().Find(identifierText);
  if (!table) {
    frame::Trace(kTraceNoDlgInit);
    return 0;
  }
  table->buffer = model::CResourceBuffer();
  try {
    table->Rebuild(table->buffer);
  } catch (const std::length_error& e) {
    // The text collection refuses such items first; this keeps a damaged
    // record from being written should one get through.
    frame::Trace("dialog init " + identifierText + ": " + e.what() + "\n");
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
  return visitor.WriteResource(kDialogInitType, identifierText, table->buffer, language);
}

}  // namespace

int CUpdateVisitor::VisitDialog(model::CDialogResource& resource) {
  ResetContext();
  int status = 0;
  for (const model::CDialogItem& source : resource.items) {
    frame::Trace(kTraceReady);
    // The rebuild changes titles and order; the model keeps the source's.
    model::CDialogItem dialog = source;
    // Translated items are written in the code page of the language their
    // resource goes under, which is the one a reader decodes them with.
    if (model::CDlgInitTable* table = model::CDlgInitRegistry::Instance().Find(dialog.identifierText)) {
      const std::uint32_t codePage = image::CodePageFromLanguage(resource.targetLanguage);
      table->targetCodePage =
          platform::CodePages::IsValidCodePage(codePage) ? codePage : platform::CodePages::ProcessAnsiCodePage();
    }
    dialog.ConstructDialogBuffer();
    const std::string& name = resource.identifierText;
    frame::TraceF(kTraceDeletingDialog, dialog.identifierText.c_str());
    frame::TraceF(kTraceUpdatingDialog, dialog.identifierText.c_str());
    status |= WriteResource(kDialogType, name, dialog.buffer, resource.targetLanguage);
    frame::Trace(kTraceDeletingDlgInit);
    frame::Trace(kTraceUpdatingDlgInit);
    status |= UpdateDialogInit(*this, dialog.identifierText, resource.targetLanguage);
  }
  return status;
}

}  // namespace backward
