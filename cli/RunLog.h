// The event log entries one run of the program writes, shown to the user
// when a job fails: the log's size is taken when the run starts, and the
// entries after it that carry this process's id are the run's own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/EventLog.h"

namespace cli {

class RunLog {
 public:
  RunLog();
  /// Prints the run's entries, one per line, to `stream`, with "%1" of a
  /// system message filled with `file`, the file the job was about. The
  /// failure of the cleanup after a failed conversion (its update file
  /// missing) is left out: it is no cause of anything.
  void PrintEntries(std::FILE* stream, const std::string& file) const;

 private:
  platform::EventLog log_;
  std::uint64_t start_;
};

}  // namespace cli
