/*
 * Keeps one error record per thread in a thread-local slot; setting overwrites it, taking empties
 * it.
 */
#include "platform/ErrorInfo.h"

#include <utility>

namespace platform {

namespace {
thread_local std::optional<ErrorInfo> t_errorInfo;
}

void SetThreadErrorInfo(ErrorInfo info) {
  t_errorInfo = std::move(info);
}

std::optional<ErrorInfo> TakeThreadErrorInfo() {
  std::optional<ErrorInfo> info = std::move(t_errorInfo);
  // A moved-from optional still holds a value, so without this reset a second take would return a
  // hollow record.
  t_errorInfo.reset();
  return info;
}

void ClearThreadErrorInfo() {
  t_errorInfo.reset();
}

}  // namespace platform
