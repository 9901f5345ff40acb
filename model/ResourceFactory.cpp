#include "model/ResourceFactory.h"

#include "model/dialogs/CDialogResource.h"
#include "model/dlginit/CDlgInitResource.h"
#include "model/menus/CMenuResource.h"
#include "model/strings/CStringBlockResource.h"
#include "model/versioninfo/CVersionInfoResource.h"

namespace model {

bool IsTranslatableKind(std::uint16_t type) {
  switch (static_cast<ResourceKind>(type)) {
    case ResourceKind::Menu:
    case ResourceKind::Dialog:
    case ResourceKind::StringTable:
    case ResourceKind::VersionInfo:
    case ResourceKind::DialogInit:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<CResource> CreateResource(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Menu: return std::make_unique<CMenuResource>();
    case ResourceKind::Dialog: return std::make_unique<CDialogResource>();
    case ResourceKind::StringTable: return std::make_unique<CStringBlockResource>();
    case ResourceKind::VersionInfo: return std::make_unique<CVersionInfoResource>();
    case ResourceKind::DialogInit: return std::make_unique<CDlgInitResource>();
    case ResourceKind::None: break;
  }
  return nullptr;
}

}  // namespace model
