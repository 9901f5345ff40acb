// The command that turns a dialog resource's data into a dialog record.
#include "model/dialogs/CDialogCommand.h"

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "model/dialogs/CDialogResource.h"

namespace model {

void CDialogCommand::Execute(std::span<const std::uint8_t> data, CResource& resource) {
  auto* dialogs = dynamic_cast<CDialogResource*>(&resource);
  if (!dialogs) {
    frame::Trace("dialog " + resource.identifierText + ": the resource is not a dialog model\n");
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
  // Made in place: a record is large, and moving one costs a copy of each
  // of its members. A template that cannot be read leaves no record.
  CDialogItem& item = dialogs->items.emplace_back();
  try {
    item.ParseDialog(data, resource.identifierText, resource.language);
  } catch (...) {
    dialogs->items.pop_back();
    throw;
  }
}

}  // namespace model
