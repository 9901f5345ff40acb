// The per-user data folder (see the header).
#include "platform/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {
namespace {

constexpr const char* kProgramFolder = "quorvane";
constexpr const char* kHomeDataFolder = ".local/share";
// The variables that may name the temporary folder, the first one set
// counting, and the folder when none names one.
constexpr const char* kTempVariables[] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};
constexpr const char* kDefaultTemp = "/tmp";

std::optional<std::string> HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
      result->pw_dir == nullptr || result->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::string(result->pw_dir);
}

// The temporary folder: the first of the variables that is set, when it
// names a folder (an empty one names none), else /tmp. A setuid program
// ignores them, as it must ignore anything the invoking user chose.
std::string TempFolder() {
  for (const char* name : kTempVariables) {
    if (const char* value = ::secure_getenv(name)) {
      struct stat st {};
      return ::stat(value, &st) == 0 && S_ISDIR(st.st_mode) ? value : kDefaultTemp;
    }
  }
  return kDefaultTemp;
}

}  // namespace

std::optional<std::string> DataFolder::FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

std::string DataFolder::Path() {
  // The base directory rules ignore a relative XDG_DATA_HOME.
  if (auto xdg = FromEnvironment("XDG_DATA_HOME"); xdg && xdg->front() == '/') {
    return JoinPath(*xdg, kProgramFolder);
  }
  auto home = FromEnvironment("HOME");
  if (!home) {
    home = HomeFromPasswordDatabase();
  }
  if (home) {
    return JoinPath(JoinPath(*home, kHomeDataFolder), kProgramFolder);
  }
  return JoinPath(TempFolder(), std::string(kProgramFolder) + "-" + std::to_string(::getuid()));
}

}  // namespace platform
