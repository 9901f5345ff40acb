// The process services the preview needs, stood in for on Linux: start a
// program detached from the caller with an argument vector (no shell, so
// no argument is ever split or interpreted), and reach a process started
// earlier only while it is still that program with those arguments.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Starts `program` with `arguments` (the first is the program's own name,
/// argv[0]) in a session of its own, not a child of the caller: it is never
/// left as a zombie and outlives the caller. Standard input and output go to
/// /dev/null. Returns the new process identifier; nothing when the program
/// could not be started, with `reason` saying why (e.g. "No such file or
/// directory").
std::optional<pid_t> StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   std::string* reason);

/// The arguments a running process was started with (argv, as the kernel
/// keeps them); nothing when there is no such process or it has exited.
std::optional<std::vector<std::string>> ProcessArguments(pid_t pid);

/// Ends the process `pid` (as abruptly as the system's terminate call) only
/// when it is still running `program` (compared as resolved paths) and
/// `matches` accepts its arguments. The check and the signal address the
/// same process even when its identifier is reused in between. Identifiers
/// of 0 and below, which name groups of processes, are never signalled.
/// True when the process was ended.
bool TerminateIfRunning(pid_t pid, const std::string& program,
                        const std::function<bool(const std::vector<std::string>&)>& matches);

}  // namespace platform
