// The event log entries one run of the program writes, shown to the user
// when a job fails: the log's size is taken when the run starts, and the
// entries after it that carry this process's id are the run's own.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/EventLog.h"

namespace cli {

class RunLog {
 public:
  RunLog();
  /// Prints the run's entries, one per line, to `stream`.
  void PrintEntries(std::FILE* stream) const;

 private:
  platform::EventLog log_;
  std::uint64_t start_;
};

}  // namespace cli
