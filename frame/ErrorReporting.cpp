#include "frame/ErrorReporting.h"

#include <cstdio>
#include <string>
#include <vector>

#include "frame/Components.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/EventLog.h"
#include "platform/LastError.h"

namespace frame {

namespace {
// Entries above this severity value are not reported.
constexpr int kReportingThreshold = 4;
// The module string table holds at most this many bytes for the source name.
constexpr std::size_t kMaxSourceNameBytes = 1024;

std::u16string Widen(std::string_view text) {
  std::u16string result;
  for (char c : text) result.push_back(static_cast<unsigned char>(c));
  return result;
}
}  // namespace

HRESULT ReportError(const ComponentInfo& component, std::u16string_view description, const IID& iid, HRESULT code) {
  platform::SetThreadErrorInfo(platform::ErrorInfo{std::u16string(description), Widen(component.progId), iid});
  return code;
}

HRESULT ReportError(const ComponentInfo& component, std::string_view description, const IID& iid, HRESULT code) {
  return ReportError(component, std::u16string_view(platform::CodePages::FromAnsi(description)), iid, code);
}

std::u16string ComErrorText(HRESULT code) {
  const auto status = static_cast<std::uint32_t>(code);
  if (std::optional<std::string> message = platform::SystemMessageForStatus(status)) {
    std::string text = std::move(*message);
    // Only the one line break the system appends goes, not any inside.
    if (!text.empty() && text.back() == '\n') {
      text.pop_back();
      if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    return Widen(text);
  }
  char buffer[64];
  const std::uint32_t dispatchCode = (status - 0x200) & 0xFFFF;
  if (status >= 0x80040200 && status <= 0x8004FFFF && dispatchCode != 0)
    std::snprintf(buffer, sizeof buffer, "IDispatch error #%d", static_cast<int>(dispatchCode));
  else
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX", static_cast<unsigned long>(status));
  return Widen(buffer);
}

void ReportEvent(int severity, std::string_view text) {
  if (severity > kReportingThreshold) return;
  std::string sourceName(kEventSourceName.substr(0, kMaxSourceNameBytes));
  const platform::EventLog log;
  // The source is registered for the moment of one report only.
  std::optional<platform::EventSource> source = log.RegisterSource(sourceName);
  if (!source) return;
  log.Report(*source, static_cast<std::uint16_t>(severity), 0, kEventIdentifier, {std::string(text)});
  log.DeregisterSource(*source);
}

}  // namespace frame
