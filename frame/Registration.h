// Writing and removing the module's registration: the AppID entry, each
// component's ProgIDs and class key, and the type library.
#pragma once

#include <string>

#include "frame/ComTypes.h"

namespace platform {
class Registry;
}

namespace frame {

/// Writes every registration entry of the module found at `modulePath`.
HRESULT RegisterModule(platform::Registry& registry, const std::string& modulePath);
/// Removes every key RegisterModule writes; the shared roots stay.
HRESULT UnregisterModule(platform::Registry& registry);

}  // namespace frame
