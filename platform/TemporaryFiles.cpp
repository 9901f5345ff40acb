// The table of noted temporaries is a fixed array of slots, so that the
// signal handler reads it without allocating or locking: a slot is taken
// with a compare-and-swap, filled, then published; the handler looks only
// at published slots.
//
// A scan works on other threads than the one a signal may interrupt, so
// holding the signals back in the creating thread is not enough: the
// handler, on another thread, also waits until no temporary is between
// being made and being noted, and a thread that would begin making one
// after the handler has begun stops there (the process is about to end).
#include "platform/TemporaryFiles.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kSlots = 64;
constexpr std::size_t kPathBytes = 4096;

enum SlotState : int { kFree, kFilling, kNoted };

struct Slot {
  std::atomic<int> state{kFree};
  TemporaryKind kind = TemporaryKind::kFile;
  char path[kPathBytes];
};

std::array<Slot, kSlots> slots;
// The threads between making a temporary and noting it.
std::atomic<int> making{0};
std::atomic<bool> ending{false};

void RemoveNoted(TemporaryKind kind) {
  for (Slot& slot : slots) {
    if (slot.state.load() != kNoted || slot.kind != kind) continue;
    if (kind == TemporaryKind::kFile)
      ::unlink(slot.path);
    else
      ::rmdir(slot.path);
  }
}

extern "C" void OnEndingSignal(int signal) {
  ending.store(true);
  // The threads it waits for hold the ending signals back, so none of
  // them is the one this handler interrupted.
  while (making.load() > 0) {
  }
  RemoveNoted(TemporaryKind::kFile);
  RemoveNoted(TemporaryKind::kFolder);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t signals = EndingSignals();
  ::pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  making.fetch_add(1);
  if (ending.load()) {
    making.fetch_sub(1);
    for (;;) ::pause();  // the handler ends the process
  }
}

EndingSignalsHeld::~EndingSignalsHeld() {
  making.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void NoteTemporary(const std::string& path, TemporaryKind kind) {
  if (path.size() >= kPathBytes) return;
  for (Slot& slot : slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    slot.kind = kind;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kNoted);
    return;
  }
}

void ForgetTemporary(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.state.load() == kNoted && path == slot.path) {
      slot.state.store(kFree);
      return;
    }
  }
}

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  // While one ending signal removes the files, the others wait.
  action.sa_mask = EndingSignals();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    // A signal the caller's parent set to be ignored (nohup, a shell's
    // background job) stays ignored.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
