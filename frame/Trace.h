// The trace log: components hand it complete diagnostic lines. It discards
// them unless the environment variable QUORVANE_TRACE names a file, where
// support can read them; nothing the system does depends on it.
#pragma once

#include <string_view>

namespace frame {

/// Writes one trace entry.
void Trace(std::string_view text);

/// Whether entries are kept at all.
bool TraceEnabled();

/// Formats with printf conventions and traces the result.
void TraceF(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace frame
