// How components report failures: error information for the framework, the
// text of a failure code, and entries in the operating system's event log.
#pragma once

#include <string>
#include <string_view>

#include "frame/ComTypes.h"

namespace frame {

struct ComponentInfo;

/// Records the thread's error information for a failed call on the
/// framework interface `iid` of `component` and returns `code`.
HRESULT ReportError(const ComponentInfo& component, std::u16string_view description, const IID& iid, HRESULT code);
/// As above; a narrow description is converted with the thread's ANSI code page.
HRESULT ReportError(const ComponentInfo& component, std::string_view description, const IID& iid, HRESULT code);

/// The system's message for `code` without its trailing line break, or
/// "IDispatch error #n" / "Unknown error 0x..." when the system has none.
std::u16string ComErrorText(HRESULT code);

/// Severity of an event log entry (the Windows event types).
inline constexpr int kEventError = 1;
inline constexpr int kEventWarning = 2;
inline constexpr int kEventInformation = 4;
/// Event identifier of every entry the module writes.
inline constexpr std::uint32_t kEventIdentifier = 0xC0000004;

/// Writes one event log entry under the module's event source when
/// `severity` is within the reporting threshold. A log that refuses the
/// entry is ignored.
void ReportEvent(int severity, std::string_view text);

}  // namespace frame
