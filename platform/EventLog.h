// A stand-in for the Windows event log: the component frame reports failures
// here (register a source, report one entry, deregister), and the command
// line reads back what its own run reported.
//
// The log is one text file that any number of processes append to. Each
// entry is one line, written with a single write() on a descriptor opened
// with O_APPEND so that concurrent entries never interleave:
//
//   time <TAB> pid <TAB> source <TAB> type <TAB> event id [<TAB> string]...
//
//   time      UTC, ISO 8601 with milliseconds: 2024-05-01T12:34:56.789Z
//   pid       decimal process id of the reporter
//   type      Error (1), Warning (2), Information (4), AuditSuccess (8),
//             AuditFailure (16), otherwise the decimal number
//   event id  0x%08X
//   string    each of the report's strings
//
// In the source and the strings, tab, newline, carriage return and backslash
// are written as \t \n \r \\, so one entry stays one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace platform {

/// One entry read back from a log file.
struct EventEntry {
  std::string time;
  std::int64_t processId = 0;
  std::string source;
  std::uint16_t type = 0;
  std::uint32_t eventId = 0;
  std::vector<std::string> strings;
};

/// One event log file and the operations on it.
class EventLog {
 public:
  /// A registered event source: the name entries are reported under and
  /// the open log. Move-only; closed by DeregisterSource or destruction.
  class Source {
   public:
    const std::string& Name() const { return name_; }
    bool Registered() const { return fd_.Valid(); }

   private:
    friend class EventLog;
    Source(std::string name, UniqueFd fd) : name_(std::move(name)), fd_(std::move(fd)) {}

    std::string name_;
    UniqueFd fd_;
  };

  explicit EventLog(std::string logFile);
  /// The log at DefaultFile().
  EventLog();
  ~EventLog();

  /// $QUORVANE_EVENTLOG when set, else events.log in the per-user data
  /// folder (see DataFolder).
  static std::string DefaultFile();

  const std::string& File() const { return logFile_; }

  /// Opens the log for appending, creating its folder and the file when
  /// missing. Nothing (with the last error set) when either cannot be
  /// created or opened; the report is then to be dropped.
  std::optional<Source> RegisterSource(const std::string& name) const;

  /// Appends one entry; false with the last error set when the source is
  /// deregistered or the write fails. The category is not recorded: this
  /// system reports everything under category 0.
  bool Report(const Source& source, std::uint16_t type, std::uint16_t category, std::uint32_t eventId,
              const std::vector<std::string>& strings) const;

  /// Closes the source's log; false when it was not registered.
  bool DeregisterSource(Source& source) const;

  /// The entries of the complete lines at and after byte `fromOffset`,
  /// oldest first. Lines that are not entries are skipped; a missing file
  /// has none.
  static std::vector<EventEntry> ReadEntries(const std::string& path, std::uint64_t fromOffset = 0);

  /// The log file's size in bytes (0 when it is missing): taken before a
  /// run, it is the offset of the run's first entry.
  static std::uint64_t CurrentSize(const std::string& path);

  /// CurrentSize and ReadEntries of this log.
  std::uint64_t Size() const;
  std::vector<EventEntry> EntriesFrom(std::uint64_t fromOffset) const;

  /// The word written for an event type ("Error", ... or the number).
  static std::string TypeWord(std::uint16_t type);

 private:
  std::string logFile_;
};

/// The registered-source handle, under its Windows-like name.
using EventSource = EventLog::Source;

}  // namespace platform
