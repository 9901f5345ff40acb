#include "model/dlginit/CDlgInitCommand.h"

namespace model {

void CDlgInitCommand::Execute(std::span<const std::uint8_t>, CResource&) {}

}  // namespace model
