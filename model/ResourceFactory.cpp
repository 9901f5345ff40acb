/*
 * Maps a resource kind to its model class and to the command that fills that model from binary
 * data. The kind switches list the same five kinds and must be extended together: a kind accepted
 * by the check but absent from a creator would yield nullptr there.
 */
#include "model/ResourceFactory.h"

#include "model/CResourceCommand.h"
#include "model/dialogs/CDialogCommand.h"
#include "model/dialogs/CDialogResource.h"
#include "model/dlginit/CDlgInitCommand.h"
#include "model/dlginit/CDlgInitResource.h"
#include "model/menus/CMenuCommand.h"
#include "model/menus/CMenuResource.h"
#include "model/strings/CStringBlockCommand.h"
#include "model/strings/CStringBlockResource.h"
#include "model/versioninfo/CVersionInfoCommand.h"
#include "model/versioninfo/CVersionInfoResource.h"

namespace model {

bool IsTranslatableKind(std::uint16_t type) {
  // The enum has a fixed underlying type, so casting any 16-bit value is well defined; a type such
  // as 3 matches no enumerator and reaches the default.
  switch (static_cast<ResourceKind>(type)) {
    case ResourceKind::Menu:
    case ResourceKind::Dialog:
    case ResourceKind::StringTable:
    case ResourceKind::VersionInfo:
    case ResourceKind::DialogInit: return true;
    default: return false;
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
  // Reached for None and for values cast from a number that names no enumerator.
  return nullptr;
}

std::unique_ptr<CResource> WithIdentityOnly(const CResource& resource) {
  // The result is dereferenced unchecked, so the kind must be one that CreateResource can make.
  std::unique_ptr<CResource> fresh = CreateResource(resource.Kind());
  // Assigning through the base copies exactly the identity fields.
  static_cast<CResource&>(*fresh) = resource;
  return fresh;
}

// Each command must be paired with the model made for the same kind: the dialog command, for one,
// throws when handed another model.
std::unique_ptr<CResourceCommand> CreateCommand(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Menu: return std::make_unique<CMenuCommand>();
    case ResourceKind::Dialog: return std::make_unique<CDialogCommand>();
    case ResourceKind::StringTable: return std::make_unique<CStringBlockCommand>();
    case ResourceKind::VersionInfo: return std::make_unique<CVersionInfoCommand>();
    case ResourceKind::DialogInit: return std::make_unique<CDlgInitCommand>();
    case ResourceKind::None: break;
  }
  return nullptr;
}

}  // namespace model
