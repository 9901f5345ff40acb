// The per-user data folder (see the header).
#include "platform/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr const char* kProgramFolder = "quorvane";

std::optional<std::filesystem::path> HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
      result->pw_dir == nullptr || result->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(result->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> DataFolder::FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

std::filesystem::path DataFolder::Path() {
  // The base directory rules ignore a relative XDG_DATA_HOME.
  if (auto xdg = FromEnvironment("XDG_DATA_HOME"); xdg && xdg->is_absolute()) {
    return *xdg / kProgramFolder;
  }
  auto home = FromEnvironment("HOME");
  if (!home) {
    home = HomeFromPasswordDatabase();
  }
  if (home) {
    return *home / ".local" / "share" / kProgramFolder;
  }
  std::error_code error;
  auto temp = std::filesystem::temp_directory_path(error);
  if (error) {
    temp = "/tmp";
  }
  return temp / (std::string(kProgramFolder) + "-" + std::to_string(::getuid()));
}

}  // namespace platform
