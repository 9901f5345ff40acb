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
  CDialogItem item;
  item.ParseDialog(data, resource.identifierText, resource.language);
  dialogs->items.push_back(std::move(item));
}

}  // namespace model
