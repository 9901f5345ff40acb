#include "platform/PreviewFiles.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "platform/LastError.h"

namespace platform {
namespace {

constexpr const char* kMarkAttribute = "user.quorvane.preview";
constexpr const char kMarkValue[] = "1";
constexpr const char* kPageSuffix = ".html";

}  // namespace

bool MarkAsPreview(const std::string& path) {
  if (::setxattr(path.c_str(), kMarkAttribute, kMarkValue, sizeof kMarkValue - 1, 0) == 0) return true;
  SetLastError(errno == ENOENT ? kErrorFileNotFound : kErrorNotSupported);
  return false;
}

bool IsMarkedPreview(const std::string& path) {
  char value[sizeof kMarkValue] = {};
  const ssize_t length = ::getxattr(path.c_str(), kMarkAttribute, value, sizeof value);
  return length == static_cast<ssize_t>(sizeof kMarkValue - 1) && value[0] == kMarkValue[0];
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
