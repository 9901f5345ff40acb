// `quorvane register` and `quorvane unregister`: the registration of the
// component module installed beside the program.

#include <cstdio>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "host/ComponentLoader.h"
#include "platform/Registry.h"

namespace cli {

namespace {

// Serves both commands: the flag picks the name used in messages and the loader call. The option
// list is empty and an operand is a usage error, thrown before the registry and loader are
// constructed.
int Run(const std::vector<std::string>& arguments, bool registering) {
  const char* name = registering ? "register" : "unregister";
  if (!ParseCommandLine(name, arguments, {}).operands.empty()) throw UsageError(std::string(name) + ": takes no arguments");
  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  std::string error;
  // The message printed on failure is the loader's own, passed out through error, not the thread's
  // error information.
  frame::HRESULT hr = registering ? loader.RegisterBundled(&error) : loader.UnregisterBundled(&error);
  if (frame::Failed(hr)) {
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int RunRegister(const std::vector<std::string>& arguments) {
  return Run(arguments, true);
}
int RunUnregister(const std::vector<std::string>& arguments) {
  return Run(arguments, false);
}

}  // namespace cli
