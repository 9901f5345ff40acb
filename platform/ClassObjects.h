// The table of running class objects, the platform's stand-in for the
// system's class registration of servers that are already running: a host
// offers the classes of its own objects (the editor's document automation),
// and a component loaded into the same process creates them by class
// identifier without knowing where they live.
#pragma once

#include "platform/Guid.h"

namespace platform {

/// Offers `classObject` (a class factory of the caller's object model, held
/// but not owned) under `clsid`, in place of an earlier offer.
void RegisterClassObject(const Guid& clsid, void* classObject);
/// Withdraws the offer under `clsid`, when it is `classObject`.
void RevokeClassObject(const Guid& clsid, void* classObject);
/// The class object offered under `clsid`, or nullptr.
void* FindClassObject(const Guid& clsid);

}  // namespace platform
