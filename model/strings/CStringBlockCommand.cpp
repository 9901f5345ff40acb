#include "model/strings/CStringBlockCommand.h"

namespace model {

void CStringBlockCommand::Execute(std::span<const std::uint8_t>, CResource&) {}

}  // namespace model
