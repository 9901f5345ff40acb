#include "model/menus/CMenuCommand.h"

namespace model {

void CMenuCommand::Execute(std::span<const std::uint8_t>, CResource&) {}

}  // namespace model
