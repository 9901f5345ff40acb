#include "previewer/CPreviewImage.h"

#include <stdexcept>

#include "platform/PreviewFiles.h"

namespace previewer {

namespace {

platform::ResourceId IdOf(const std::string& id) {
  const bool numeric = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos && id.size() <= 5 &&
                       std::stoul(id) <= 0xFFFF;
  if (numeric) return platform::ResourceId(static_cast<std::uint16_t>(std::stoul(id)));
  return platform::ResourceId::FromUtf8(id);
}

}  // namespace

CPreviewImage::CPreviewImage(const std::string& path) {
  std::string reason;
  image_ = platform::PeImage::Open(path, &reason);
  if (!image_) throw std::runtime_error(path + ": cannot read the preview file: " + reason);
  language_ = platform::PreviewLanguage(path);
}

std::optional<ResourceData> CPreviewImage::Find(std::uint16_t type, const std::string& id) const {
  const platform::ResourceId name = IdOf(id);
  std::optional<std::uint16_t> language;
  image_->EnumLanguages(type, name, [&](std::uint16_t found) {
    if (!language || found == language_) language = found;
    return found != language_;
  });
  if (!language) return std::nullopt;
  const std::optional<platform::ResourceHandle> handle = image_->Find(type, name, *language);
  if (!handle) return std::nullopt;
  ResourceData data;
  data.bytes = image_->Data(*handle);
  if (const auto info = image_->Info(*handle)) data.codePage = info->codePage;
  return data;
}

}  // namespace previewer
