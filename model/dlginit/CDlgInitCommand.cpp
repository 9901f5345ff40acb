// Dialog init resource data → dialog init table in the registry.
#include "model/dlginit/CDlgInitCommand.h"

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "model/dlginit/CDlgInitResource.h"
#include "platform/ByteCursor.h"

namespace model {

// Checks the model type, parses the bytes into a local table, stamps it with the resource's
// language and code page, and only then hands it to the process-wide registry, so a failed parse
// leaves an earlier entry in place.
void CDlgInitCommand::Execute(std::span<const std::uint8_t> data, CResource& resource) {
  if (dynamic_cast<CDlgInitResource*>(&resource) == nullptr) {
    frame::TraceF("Dialog init %s: the resource is not a dialog init resource.\n", resource.identifierText.c_str());
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
  CDlgInitTable table;
  try {
    table.Parse(data);
  } catch (const platform::CursorError& e) {
    frame::TraceF("Dialog init %s: %s\n", resource.identifierText.c_str(), e.what());
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
  // Set before the move below, because the registry's ItemTexts() later widens the narrow items
  // with this code page.
  table.language = resource.language;
  table.codePage = resource.codePage;
  CDlgInitRegistry::Instance().Register(resource.identifierText, std::move(table));
}

}  // namespace model
