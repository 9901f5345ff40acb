#include "frame/Module.h"

#include <utility>

namespace frame {

CModule& CModule::Instance() {
  static CModule module;
  return module;
}

void CModule::RecordPath(std::string path) {
  path_ = std::move(path);
}

}  // namespace frame
