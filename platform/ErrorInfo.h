// Per-thread error information, the platform's error-info service: a
// component records what went wrong on a call (description, source ProgID,
// the interface the call came on) and the caller reads it afterwards.
#pragma once

#include <optional>
#include <string>

#include "platform/Guid.h"

namespace platform {

struct ErrorInfo {
  std::u16string description;
  std::u16string source;  // the ProgID of the component that failed
  Guid interfaceId;       // the interface on which the failing call came
};

/// Replaces the calling thread's error information (SetErrorInfo).
void SetThreadErrorInfo(ErrorInfo info);
/// Takes the calling thread's error information and clears it (GetErrorInfo).
std::optional<ErrorInfo> TakeThreadErrorInfo();
/// Clears the calling thread's error information.
void ClearThreadErrorInfo();

}  // namespace platform
