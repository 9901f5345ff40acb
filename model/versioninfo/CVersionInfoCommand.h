// Reads a version information resource into its model: the version image
// and the fields of the five translatable values.
#pragma once

#include "model/CResourceCommand.h"

namespace model {

class CVersionInfoCommand final : public CResourceCommand {
 public:
  /// Reads `data` into `resource` (a CVersionInfoResource); raises
  /// CParserException with the corrupted-document message when a block runs
  /// past its parent or the data.
  void Execute(std::span<const std::uint8_t> data, CResource& resource) override;
};

}  // namespace model
