// Where the update visitor writes a rebuilt resource: the update file of a
// conversion (through the resource updater), or, in tests, a recorder.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace backward {

class IResourceWriteTarget {
 public:
  virtual ~IResourceWriteTarget() = default;
  /// Writes one resource of `type` named `name` (a decimal number or a
  /// name, narrow) under `language`: 0, or 1 when the write failed.
  virtual int WriteResource(std::uint16_t type, const std::string& name, std::span<const std::uint8_t> data,
                            std::uint16_t language) = 0;
};

}  // namespace backward
