// The document error's message, formed the way compilers and linters place
// theirs, so editors can jump to the spot.
#include "host/document/CDocumentError.h"

#include "platform/LastError.h"

namespace host {

namespace {
std::string FormatMessage(const std::string& file, std::uint64_t line, std::uint64_t column,
                          const std::string& problem) {
  if (line == 0) {
    return file + ": " + problem;
  }
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + problem;
}
}  // namespace

CDocumentError::CDocumentError(std::string file, std::uint64_t line, std::uint64_t column, std::string problem)
    : std::runtime_error(FormatMessage(file, line, column, problem)),
      file_(std::move(file)),
      line_(line),
      column_(column),
      problem_(std::move(problem)) {}

CDocumentError CDocumentError::ForLastError(std::string file, const std::string& action) {
  // Read before anything else, since later calls could replace the thread's last error.
  const platform::DWORD code = platform::GetLastError();
  std::string reason = platform::SystemMessage(code).value_or("error " + std::to_string(code));
  // Strips the line end and full stop that system messages may carry.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
    reason.pop_back();
  }
  return CDocumentError(std::move(file), 0, 0, "cannot " + action + ": " + reason);
}

}  // namespace host
