// Where the registry and event log stand-ins keep their files when no
// explicit location is configured: the per-user data folder.
#pragma once

#include <optional>
#include <string>

namespace platform {

/// The per-user data folder of the program.
class DataFolder {
 public:
  /// $XDG_DATA_HOME/quorvane when that variable holds an absolute path,
  /// else $HOME/.local/share/quorvane (the home folder from the password
  /// database when HOME is unset), else a per-user folder under the
  /// temporary folder. Nothing is created.
  static std::string Path();

  /// The value of an environment variable when it is set and not empty.
  static std::optional<std::string> FromEnvironment(const char* name);
};

}  // namespace platform
