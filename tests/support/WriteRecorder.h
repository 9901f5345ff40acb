// For rebuild tests: a write target that keeps every resource the update
// visitor writes, instead of changing a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "backward/IResourceWriteTarget.h"

namespace testsupport {

struct WrittenResource {
  std::uint16_t type;
  std::string name;
  std::vector<std::uint8_t> data;
  std::uint16_t language;
};

class WriteRecorder final : public backward::IResourceWriteTarget {
 public:
  int WriteResource(std::uint16_t type, const std::string& name, std::span<const std::uint8_t> data,
                    std::uint16_t language) override {
    written.push_back({type, name, std::vector<std::uint8_t>(data.begin(), data.end()), language});
    return 0;
  }
  std::vector<WrittenResource> written;
};

}  // namespace testsupport
