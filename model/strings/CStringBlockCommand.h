// Reads the binary data of one resource into its model.
#pragma once

#include "model/CResourceCommand.h"

namespace model {

class CStringBlockCommand final : public CResourceCommand {
 public:
  void Execute(std::span<const std::uint8_t> data, CResource& resource) override;
};

}  // namespace model
