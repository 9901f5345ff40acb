// Reads one dialog init resource and registers its table in the dialog init
// registry, where the dialog of the same identifier finds its items.
#pragma once

#include "model/CResourceCommand.h"

namespace model {

class CDlgInitCommand final : public CResourceCommand {
 public:
  /// Parses `data` into a table under the resource's language and registers
  /// it under the resource's identifier text; raises CParserException with
  /// the corrupted-document message when the data cannot be read.
  void Execute(std::span<const std::uint8_t> data, CResource& resource) override;
};

}  // namespace model
