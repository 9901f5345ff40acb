#include "model/versioninfo/CVersionInfoCommand.h"

namespace model {

void CVersionInfoCommand::Execute(std::span<const std::uint8_t>, CResource&) {}

}  // namespace model
