#include "platform/ClassObjects.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

// Commands may run components side by side; offers come and go from any of them.
std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<Guid, void*>& Table() {
  static std::map<Guid, void*> table;
  return table;
}

}  // namespace

void RegisterClassObject(const Guid& clsid, void* classObject) {
  std::lock_guard lock(TableMutex());
  Table()[clsid] = classObject;
}

void RevokeClassObject(const Guid& clsid, void* classObject) {
  std::lock_guard lock(TableMutex());
  auto found = Table().find(clsid);
  if (found != Table().end() && found->second == classObject) Table().erase(found);
}

void* FindClassObject(const Guid& clsid) {
  std::lock_guard lock(TableMutex());
  auto found = Table().find(clsid);
  return found == Table().end() ? nullptr : found->second;
}

}  // namespace platform
