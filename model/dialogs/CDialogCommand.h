// Reads the binary data of one dialog resource into the dialog model.
#pragma once

#include "model/CResourceCommand.h"

namespace model {

class CDialogCommand final : public CResourceCommand {
 public:
  /// Appends a record for the dialog in `data` to `resource`, which must be
  /// a CDialogResource; raises frame::CParserException when the template
  /// cannot be read.
  void Execute(std::span<const std::uint8_t> data, CResource& resource) override;
};

}  // namespace model
