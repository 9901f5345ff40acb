// Appending and reading the event log file (line layout in the header).
#include "platform/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <system_error>

#include "platform/DataFolder.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace platform {
namespace {

constexpr const char* kFileVariable = "QUORVANE_EVENTLOG";
constexpr const char* kLogFileName = "events.log";
constexpr std::size_t kMinFields = 5;
constexpr std::size_t kReadChunk = 1 << 16;

struct TypeName {
  std::uint16_t type;
  const char* word;
};

constexpr TypeName kTypeNames[] = {
    {1, "Error"}, {2, "Warning"}, {4, "Information"}, {8, "AuditSuccess"}, {16, "AuditFailure"},
};

void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
}

// The inverse of AppendEscaped; a backslash before any other character (or
// at the end) is kept as written.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += text[i]; continue;
    }
    ++i;
  }
  return out;
}

std::string UtcNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm utc {};
  ::gmtime_r(&now.tv_sec, &utc);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

std::optional<std::uint16_t> ParseType(std::string_view text) {
  for (const auto& name : kTypeNames) {
    if (text == name.word) {
      return name.type;
    }
  }
  std::uint16_t type = 0;
  return ParseNumber(text, type) ? std::optional<std::uint16_t>(type) : std::nullopt;
}

std::optional<EventEntry> ParseLine(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) {
      break;
    }
    start = tab + 1;
  }
  if (fields.size() < kMinFields) {
    return std::nullopt;
  }
  EventEntry entry;
  entry.time = std::string(fields[0]);
  const auto type = ParseType(fields[3]);
  const std::string_view id = fields[4];
  if (!ParseNumber(fields[1], entry.processId) || !type || id.size() != 10 || id.substr(0, 2) != "0x" ||
      !ParseNumber(id.substr(2), entry.eventId, 16)) {
    return std::nullopt;
  }
  entry.source = Unescape(fields[2]);
  entry.type = *type;
  for (std::size_t i = kMinFields; i < fields.size(); ++i) {
    entry.strings.push_back(Unescape(fields[i]));
  }
  return entry;
}

}  // namespace

EventLog::EventLog(std::string logFile) : logFile_(std::move(logFile)) {}

EventLog::EventLog() : EventLog(DefaultFile()) {}

EventLog::~EventLog() = default;

std::uint64_t EventLog::Size() const {
  return CurrentSize(logFile_);
}

std::vector<EventEntry> EventLog::EntriesFrom(std::uint64_t fromOffset) const {
  return ReadEntries(logFile_, fromOffset);
}

std::string EventLog::DefaultFile() {
  if (auto file = DataFolder::FromEnvironment(kFileVariable)) {
    return std::move(*file);
  }
  return JoinPath(DataFolder::Path(), kLogFileName);
}

std::string EventLog::TypeWord(std::uint16_t type) {
  for (const auto& name : kTypeNames) {
    if (name.type == type) {
      return name.word;
    }
  }
  return std::to_string(type);
}

std::optional<EventLog::Source> EventLog::RegisterSource(const std::string& name) const {
  // A bare file name's folder is ".", which is there already.
  if (!CreateFolders(FolderOf(logFile_))) {
    return std::nullopt;
  }
  // O_NONBLOCK keeps a FIFO without a reader from blocking the open (it
  // fails at once instead); entries are then written blocking, as to a file.
  UniqueFd fd(::open(logFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
  if (!fd) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  if (const int flags = ::fcntl(fd.Get(), F_GETFL);
      flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  return Source(name, std::move(fd));
}

bool EventLog::Report(const Source& source, std::uint16_t type, std::uint16_t /*category*/, std::uint32_t eventId,
                      const std::vector<std::string>& strings) const {
  if (!source.Registered()) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  char id[16];
  std::snprintf(id, sizeof id, "0x%08X", eventId);
  std::string line = UtcNow();
  line += '\t';
  line += std::to_string(::getpid());
  line += '\t';
  AppendEscaped(line, source.Name());
  line += '\t';
  line += TypeWord(type);
  line += '\t';
  line += id;
  for (const auto& text : strings) {
    line += '\t';
    AppendEscaped(line, text);
  }
  line += '\n';
  // One write() per entry: with O_APPEND the kernel places it whole at the
  // end, so entries of concurrent reporters never mix. It is not retried,
  // as a second write could land after another process's entry.
  ssize_t written;
  do {
    written = ::write(source.fd_.Get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (static_cast<std::size_t>(written) != line.size()) {
    SetLastError(kErrorDiskFull);
    return false;
  }
  return true;
}

bool EventLog::DeregisterSource(Source& source) const {
  if (!source.Registered()) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  source.fd_.Reset();
  return true;
}

std::vector<EventEntry> EventLog::ReadEntries(const std::string& path, std::uint64_t fromOffset) {
  std::vector<EventEntry> entries;
  // Only a regular file is read back (a FIFO or a device never ends, or
  // blocks the open: O_NONBLOCK keeps it from that), and only up to the
  // size it had when opened: entries appended since belong to later runs.
  // An offset beyond the end reads nothing.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) <= fromOffset) {
    return entries;
  }
  // What could be read before an error is still read back.
  std::string text;
  std::uint64_t left = static_cast<std::uint64_t>(st.st_size) - fromOffset;
  while (left > 0) {
    const std::size_t filled = text.size();
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadChunk));
    text.resize(filled + chunk);
    const ssize_t n = ::pread(fd.Get(), text.data() + filled, chunk, static_cast<off_t>(fromOffset + filled));
    const bool interrupted = n < 0 && errno == EINTR;
    text.resize(n > 0 ? filled + static_cast<std::size_t>(n) : filled);
    if (n <= 0 && !interrupted) break;
    if (n > 0) left -= static_cast<std::uint64_t>(n);
  }
  std::size_t start = 0;
  // A last line without its newline is an entry still being written (or
  // cut short by a full disk): it is not an entry yet.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (auto entry = ParseLine(std::string_view(text).substr(start, end - start))) {
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::uint64_t EventLog::CurrentSize(const std::string& path) {
  // Only a regular file has a size; anything else counts as missing.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace platform
