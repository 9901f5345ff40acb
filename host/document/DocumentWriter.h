// The writer of the bilingual document: the model becomes a .vqd file, one
// event element per line, with every UTF-16 unit kept (see
// docs/document-format.md for the escapes).
#pragma once

#include <string>

#include "host/document/CBilingualDocument.h"

namespace host {

/// The document as the UTF-8 bytes of its .vqd file. A segment piece that
/// is a tag must be an inline tag (std::invalid_argument otherwise), as the
/// format allows nothing else there.
std::string WriteDocument(const CBilingualDocument& document);

/// Saves the document at `path` atomically: a reader sees the old file or
/// the new one, never a part. Throws CDocumentError when it cannot.
void SaveDocument(const CBilingualDocument& document, const std::string& path);

}  // namespace host
