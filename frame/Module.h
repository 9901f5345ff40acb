// The module instance: its own path, the module lock and the count of live
// objects that decides whether the module may be unloaded.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace frame {

class CModule {
 public:
  /// The module of the calling code (one per binary that links the frame).
  static CModule& Instance();

  /// Records the name the loader gave the module (the load entry calls it).
  void RecordPath(std::string path);
  /// The module's real path, empty before the load entry ran. Resolved when
  /// first asked for: most runs never ask (registering the module does),
  /// and resolving looks at every folder of the path.
  const std::string& Path() const;

  void ObjectCreated() { objects_.fetch_add(1, std::memory_order_relaxed); }
  void ObjectDestroyed() { objects_.fetch_sub(1, std::memory_order_relaxed); }
  void Lock() { locks_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() { locks_.fetch_sub(1, std::memory_order_relaxed); }

  long ObjectCount() const { return objects_.load(); }
  long LockCount() const { return locks_.load(); }
  /// True when no object and no lock is alive.
  bool CanUnload() const { return ObjectCount() == 0 && LockCount() == 0; }

 private:
  CModule() = default;
  std::string loadedName_;
  mutable std::once_flag resolved_;
  mutable std::string path_;
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
};

}  // namespace frame
