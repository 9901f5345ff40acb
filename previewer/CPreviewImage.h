// The preview file as the previewer reads it: a PE image whose resources
// are looked up by kind and by the identifier the command line names.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/PeImage.h"

namespace previewer {

/// One resource's data, with the code page its data entry gives.
struct ResourceData {
  std::span<const std::uint8_t> bytes;
  std::uint32_t codePage = 0;
};

class CPreviewImage {
 public:
  /// Opens `path`; throws std::runtime_error naming the file and the reason.
  explicit CPreviewImage(const std::string& path);

  /// The resource of `type` named `id` (a number when it holds only digits,
  /// else a name) in the language of the preview's mark, or else in the
  /// first language it is found in; nothing when the image has none.
  std::optional<ResourceData> Find(std::uint16_t type, const std::string& id) const;

 private:
  std::unique_ptr<platform::PeImage> image_;
  std::optional<std::uint16_t> language_;
};

}  // namespace previewer
