/*
 * Keeps the one module object of this binary and turns the name recorded at load time into a real
 * path on first request.
 */
#include "frame/Module.h"

#include <limits.h>
#include <stdlib.h>

#include <utility>

namespace frame {

CModule& CModule::Instance() {
  static CModule module;
  return module;
}

void CModule::RecordPath(std::string path) {
  loadedName_ = std::move(path);
}

const std::string& CModule::Path() const {
  // Runs once even with concurrent callers; a name recorded afterwards no longer changes the path.
  std::call_once(resolved_, [this] {
    char resolved[PATH_MAX];
    // When realpath fails, the recorded name is used as it stands.
    path_ = !loadedName_.empty() && realpath(loadedName_.c_str(), resolved) ? resolved : loadedName_;
  });
  return path_;
}

}  // namespace frame
