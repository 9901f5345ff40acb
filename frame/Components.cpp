/*
 * Finds components by walking kComponents from the start; the returned pointers refer to that
 * static table and must not be freed.
 */
#include "frame/Components.h"

namespace frame {

const ComponentInfo* FindComponent(const CLSID& clsid) {
  for (const ComponentInfo& c : kComponents)
    if (c.clsid == clsid) return &c;
  return nullptr;
}

const ComponentInfo* FindComponentByName(std::string_view name) {
  for (const ComponentInfo& c : kComponents)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace frame
