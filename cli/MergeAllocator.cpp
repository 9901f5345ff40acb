#include "cli/MergeAllocator.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace cli {

namespace {

// Set for the re-executed program only.
constexpr const char* kReexecuted = "QUORVANE_REEXECUTED";

// The variables a re-execution sets, each with the variable that keeps the
// value it had before (absent when it had none).
struct SetVariable {
  const char* name;
  const char* before;
};
constexpr SetVariable kSetVariables[] = {
    {"LD_PRELOAD", "QUORVANE_BEFORE_LD_PRELOAD"},
    {"MIMALLOC_LARGE_OS_PAGES", "QUORVANE_BEFORE_MIMALLOC_LARGE_OS_PAGES"},
};

}  // namespace

bool RestoreEnvironmentAfterReexec() {
  if (std::getenv(kReexecuted) == nullptr) return false;
  for (const SetVariable& variable : kSetVariables) {
    if (const char* before = std::getenv(variable.before)) {
      ::setenv(variable.name, before, 1);
      ::unsetenv(variable.before);
    } else {
      ::unsetenv(variable.name);
    }
  }
  ::unsetenv(kReexecuted);
  return true;
}

void SetEnvironmentForReexec(const char* library) {
  for (const SetVariable& variable : kSetVariables)
    if (const char* value = std::getenv(variable.name)) ::setenv(variable.before, value, 1);
  std::string preload = library;
  if (const char* other = std::getenv("LD_PRELOAD"); other != nullptr && *other != '\0') {
    preload += ':';
    preload += other;
  }
  ::setenv("LD_PRELOAD", preload.c_str(), 1);
  // The user's own choice of the option, if any, stands.
  ::setenv("MIMALLOC_LARGE_OS_PAGES", "1", 0);
  ::setenv(kReexecuted, "1", 1);
}

void ReexecWithMergeAllocator(char** argv) {
#ifdef QUORVANE_MERGE_ALLOCATOR
  const char* library = QUORVANE_MERGE_ALLOCATOR;
  // The loader splits LD_PRELOAD at blanks and colons; the path is the
  // build's own, so such a path is a build fault, not the user's input.
  if (std::strpbrk(library, " \t:") != nullptr || ::access(library, R_OK) != 0) return;
  // The program's own file, by the name it has, so that the process keeps
  // its name too (as ps shows it).
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  self[length] = '\0';
  SetEnvironmentForReexec(library);
  ::execv(self, argv);
  // Not re-executed: the merge runs here, on the C library's allocator.
  RestoreEnvironmentAfterReexec();
#else
  (void)argv;
#endif
}

}  // namespace cli
