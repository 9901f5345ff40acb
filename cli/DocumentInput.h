// The document a command reads, opened once the same way by every command
// that streams one.
#pragma once

#include <optional>
#include <string>

#include "platform/ImageBytes.h"

namespace cli {

/// The bytes of the document at `path` as host::MapDocument gives them;
/// nothing, after an error on standard error naming the file and the cause,
/// when it cannot be read.
std::optional<platform::ImageBytes> OpenDocument(const std::string& path);

}  // namespace cli
