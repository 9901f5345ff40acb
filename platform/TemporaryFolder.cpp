#include "platform/TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/LastError.h"

namespace platform {

std::optional<TemporaryFolder> TemporaryFolder::Create(const std::string& prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / (prefix + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes the folder with a fresh name, readable by its owner alone.
  if (!::mkdtemp(name.data())) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  return TemporaryFolder(std::string(name.data()));
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace platform
