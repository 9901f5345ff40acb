// Fuzz target for the PE image reader: any byte string is opened as an
// image, and every resource is enumerated, found and read to its last byte.
// Built as fuzz_pe_image (docs/fuzzing.md).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/PeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform;
  const auto image = PeImage::FromBytes(std::vector<std::uint8_t>(data, data + size));
  if (!image) {
    return 0;
  }
  volatile unsigned checksum = 0;
  image->EnumTypes([&](const ResourceId& type) {
    image->EnumNames(type, [&](const ResourceId& name) {
      image->EnumLanguages(type, name, [&](std::uint16_t language) {
        if (const auto handle = image->Find(type, name, language)) {
          unsigned sum = 0;
          for (const std::uint8_t byte : image->Data(*handle)) {
            sum += byte;
          }
          checksum = checksum + sum;
        }
        return true;
      });
      return true;
    });
    return true;
  });
  for (const auto& info : image->AllResources()) {
    if (info.size != 0) {
      checksum = checksum + image->bytes()[info.fileOffset + info.size - 1];
    }
  }
  return 0;
}
