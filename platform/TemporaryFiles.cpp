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
#include <cstdio>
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

struct Mapping {
  std::atomic<int> state{kFree};
  const char* start = nullptr;
  std::size_t size = 0;
  char path[kPathBytes];
};

std::array<Mapping, kSlots> mappings;

void WriteError(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// A read past the end of a mapped input that has been cut short since it
// was mapped: the run cannot go on with it, and says which file it was.
extern "C" void OnBusError(int signal, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  for (Mapping& mapping : mappings) {
    if (mapping.state.load() != kNoted || address < mapping.start || address >= mapping.start + mapping.size)
      continue;
    WriteError("quorvane: ");
    WriteError(mapping.path);
    WriteError(": the file changed while it was being read (it was cut short); nothing was written\n");
    RemoveNoted(TemporaryKind::kFile);
    RemoveNoted(TemporaryKind::kFolder);
    ::_exit(1);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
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

void NoteMappedInput(const void* start, std::size_t size, int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  for (Mapping& mapping : mappings) {
    int expected = kFree;
    if (!mapping.state.compare_exchange_strong(expected, kFilling)) continue;
    const ssize_t length = ::readlink(link, mapping.path, sizeof mapping.path - 1);
    mapping.path[length > 0 ? length : 0] = '\0';
    if (length <= 0) std::strcpy(mapping.path, "an input file");
    mapping.start = static_cast<const char*>(start);
    mapping.size = size;
    mapping.state.store(kNoted);
    return;
  }
}

void ForgetMappedInput(const void* start) {
  for (Mapping& mapping : mappings) {
    if (mapping.state.load() == kNoted && mapping.start == start) {
      mapping.state.store(kFree);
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
  struct sigaction busError {};
  busError.sa_sigaction = OnBusError;
  busError.sa_flags = SA_SIGINFO;
  busError.sa_mask = EndingSignals();
  ::sigaction(SIGBUS, &busError, nullptr);
}

}  // namespace platform
