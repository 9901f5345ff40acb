#include "platform/PreviewFiles.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "platform/LastError.h"

namespace platform {
namespace {

constexpr const char* kMarkAttribute = "user.quorvane.preview";
constexpr const char* kPageSuffix = ".html";

}  // namespace

bool MarkAsPreview(const std::string& path, std::uint16_t language) {
  const std::string value = std::to_string(language);
  if (::setxattr(path.c_str(), kMarkAttribute, value.data(), value.size(), 0) == 0) return true;
  SetLastError(errno == ENOENT ? kErrorFileNotFound : kErrorNotSupported);
  return false;
}

std::optional<std::uint16_t> PreviewLanguage(const std::string& path) {
  char value[8] = {};
  const ssize_t length = ::getxattr(path.c_str(), kMarkAttribute, value, sizeof value - 1);
  if (length <= 0) return std::nullopt;
  std::uint32_t language = 0;
  for (ssize_t i = 0; i < length; ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
    language = language * 10 + static_cast<std::uint32_t>(value[i] - '0');
  }
  if (language > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(language);
}

bool IsMarkedPreview(const std::string& path) {
  return PreviewLanguage(path).has_value();
}

std::string PreviewPagePath(const std::string& previewFile) {
  return previewFile + kPageSuffix;
}

bool SameExistingFile(const std::string& first, const std::string& second) {
  struct stat a {}, b {};
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
