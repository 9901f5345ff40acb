// The temporary files and folders of a run, kept where a signal handler can
// find them: a run ended by SIGINT, SIGTERM or SIGHUP removes them before
// the process ends, as a run that ends normally does through its owners.
// (Nothing can after SIGKILL; the exclusive names of the next run cope with
// what is left then.)
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace platform {

enum class TemporaryKind { kFile, kFolder };

/// Holds SIGINT, SIGTERM and SIGHUP back while it lives, and the handler on
/// any other thread waits for it, so that a temporary is made and noted in
/// one step as far as the handler can tell: a signal that came in between
/// would leave it unnoted, and so behind.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

/// Notes a temporary file or (empty) folder that this run has just made
/// (under EndingSignalsHeld).
/// A path longer than the slots hold, or one more than they hold, is not
/// noted: its owner still removes it on every path but a signal.
void NoteTemporary(const std::string& path, TemporaryKind kind = TemporaryKind::kFile);

/// Forgets `path` once it has been removed or has become a file the run
/// keeps (renamed to its final name).
void ForgetTemporary(const std::string& path);

/// Notes the read-only mapping of the open file `fd` at `start`, `size`
/// bytes long: a file that someone cuts short while it is mapped makes
/// reading past its new end raise SIGBUS, which is reported naming it.
void NoteMappedInput(const void* start, std::size_t size, int fd);

/// Forgets the mapping at `start` before it is unmapped.
void ForgetMappedInput(const void* start);

/// Installs the handlers of SIGINT, SIGTERM and SIGHUP that remove every
/// noted path (files before folders), then end the process by the same
/// signal, and ignores SIGXFSZ, so that a write past the file size limit
/// fails with an error the program reports instead of killing it. SIGBUS in
/// a noted mapping reports that the input changed during the run, removes
/// the temporaries and ends the process with status 1.
void RemoveTemporariesOnSignals();

}  // namespace platform
