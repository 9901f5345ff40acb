// Helper threads that feed, or are fed by, a thread doing the main work of
// a conversion.
#pragma once

namespace platform {

/// Marks the calling thread as background work (SCHED_BATCH): on being
/// woken it waits for the running thread's turn to end instead of taking
/// that thread's core at once. A conversion's caller thread wakes its
/// helpers many times; each wake that put a helper on the caller's core
/// stopped the caller, the one thread the whole run waits for, for up to a
/// time slice. Where the system refuses, the thread stays as it was.
void MarkAsBackgroundThread();

}  // namespace platform
