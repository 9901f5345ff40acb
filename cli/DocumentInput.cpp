// Opening the document of merge and preview.
#include "cli/DocumentInput.h"

#include <cstdio>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentBytes.h"

namespace cli {

// A null result is turned into a CDocumentError built from the last error, so the one catch below
// reports both kinds of failure. Other exception types pass through to the caller.
std::optional<platform::ImageBytes> OpenDocument(const std::string& path) {
  try {
    std::optional<platform::ImageBytes> bytes = host::MapDocument(path);
    if (!bytes) throw host::CDocumentError::ForLastError(path, "read the document");
    return bytes;
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return std::nullopt;
  }
}

}  // namespace cli
