// A command builds one resource model from the resource's binary data. One
// is made per resource by kind, used once and discarded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "model/CResource.h"

namespace model {

class CResourceCommand {
 public:
  virtual ~CResourceCommand() = default;
  /// Reads `data` into `resource`; a failure raises CParserException with
  /// the corrupted-document message.
  virtual void Execute(std::span<const std::uint8_t> data, CResource& resource) = 0;
};

/// The command of `kind`; nullptr for a kind that holds no texts.
std::unique_ptr<CResourceCommand> CreateCommand(ResourceKind kind);

}  // namespace model
