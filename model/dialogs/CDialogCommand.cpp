#include "model/dialogs/CDialogCommand.h"

namespace model {

void CDialogCommand::Execute(std::span<const std::uint8_t>, CResource&) {}

}  // namespace model
