#include "frame/Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace frame {

namespace {

// The file is opened once per process; a file that cannot be opened turns
// the trace off, as a discarded trace must never fail a conversion.
class TraceFile {
 public:
  static TraceFile& Instance() {
    static TraceFile file;
    return file;
  }
  bool Enabled() const { return file_ != nullptr; }
  void Write(std::string_view text) {
    if (!file_) return;
    std::lock_guard<std::mutex> guard(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  // O_NONBLOCK keeps a FIFO without a reader from blocking the program in
  // the open (the trace is off then); with a reader the trace is written
  // blocking, as to a file.
  TraceFile() {
    const char* path = std::getenv("QUORVANE_TRACE");
    if (!path || !*path) return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(file_ = ::fdopen(fd, "ab"))) ::close(fd);
  }
  std::FILE* file_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

void Trace(std::string_view text) {
  TraceFile::Instance().Write(text);
}

bool TraceEnabled() {
  return TraceFile::Instance().Enabled();
}

void TraceF(const char* format, ...) {
  // Most runs keep no trace: nothing to format then.
  if (!TraceFile::Instance().Enabled()) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    Trace(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
  }
  va_end(args);
}

}  // namespace frame
