#include "cli/RunLog.h"

#include <unistd.h>

#include "platform/EventLog.h"

namespace cli {

// log_ must stay declared before start_, since members are initialised in declaration order and
// start_ reads its size.
RunLog::RunLog() : start_(log_.Size()) {}

namespace {

// The place name under which the cleanup reports an update file it did not find.
constexpr std::string_view kCleanupPlace = "Win32API::FindFile";

}  // namespace

void RunLog::PrintEntries(std::FILE* stream, const std::string& file) const {
  const auto pid = static_cast<std::int64_t>(getpid());
  for (const platform::EventEntry& entry : log_.EntriesFrom(start_)) {
    if (entry.processId != pid) continue;
    std::string text;
    for (const std::string& s : entry.strings) {
      if (!text.empty()) text += ' ';
      text += s;
    }
    if (text.starts_with(kCleanupPlace)) continue;
    // Messages end with the system's line break; one line per entry here.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + file.size()))
      text.replace(at, 2, file);
    std::fprintf(stream, "event log: %s %s 0x%08X: %s\n", platform::EventLog::TypeWord(entry.type).c_str(),
                 entry.source.c_str(), entry.eventId, text.c_str());
  }
}

}  // namespace cli
