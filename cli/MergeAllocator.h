// The allocator of a merge. A merge keeps a piece for every event of the
// document, tens of megabytes for a large binary, made and dropped on many
// threads: mimalloc with huge pages serves it far faster than the C
// library (the 4,096-block binary's merge took 0.25 s against 0.40 s, with
// 5,000 page faults against 21,000). Every other command keeps little; for
// them the C library's allocator is the faster one, because mimalloc's
// loading and its first pages in each size class cost about 50 page faults,
// a tenth of a small extraction. So the program is not linked with
// mimalloc: a merge runs the program again with it preloaded.
#pragma once

namespace cli {

/// Puts back the environment a re-executed merge was started with, so that
/// the processes it starts do not inherit the preloaded allocator, and
/// tells whether this process is such a re-execution. The first thing the
/// program does.
bool RestoreEnvironmentAfterReexec();

/// Runs the program again, in this process and with the same arguments,
/// with mimalloc preloaded and its huge pages on, unless the library is
/// missing or the build has none. Returns only when it does not re-execute
/// (the merge then runs on the C library's allocator). Not for a process
/// that is itself the re-execution.
void ReexecWithMergeAllocator(char** argv);

/// The environment the re-execution gets: `library` first in LD_PRELOAD,
/// mimalloc's huge pages on unless the user chose otherwise, and what
/// RestoreEnvironmentAfterReexec needs to undo both.
void SetEnvironmentForReexec(const char* library);

}  // namespace cli
