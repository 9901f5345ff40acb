// The writer of the bilingual document: the model becomes a .vqd file, one
// event element per line, with every UTF-16 unit kept (see
// docs/document-format.md for the escapes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/document/CBilingualDocument.h"
#include "platform/AtomicFile.h"

namespace host {

/// The document as the UTF-8 bytes of its .vqd file. A segment piece that
/// is a tag must be an inline tag (std::invalid_argument otherwise), as the
/// format allows nothing else there.
std::string WriteDocument(const CBilingualDocument& document);

/// Saves the document at `path` atomically: a reader sees the old file or
/// the new one, never a part. Throws CDocumentError when it cannot.
void SaveDocument(const CBilingualDocument& document, const std::string& path);

/// Writes a document event by event, as it arrives, so that a large
/// document is never held whole: into a temporary file beside `path` that
/// replaces it on Commit, and is removed when the writer goes uncommitted.
/// Throws CDocumentError when the file cannot be created or written.
/// The rename on Commit alone keeps a reader, or a conversion killed
/// midway, from ever seeing a part; `flush` says whether the file also goes
/// to disk first, so that it survives a crash of the machine.
class CDocumentFileWriter {
 public:
  CDocumentFileWriter(std::string path, std::u16string_view sourcePath, std::optional<std::int32_t> targetLanguage,
                      platform::AtomicFile::Flush flush = platform::AtomicFile::Flush::Yes,
                      std::optional<std::int32_t> sourceLanguage = std::nullopt);
  CDocumentFileWriter(const CDocumentFileWriter&) = delete;
  CDocumentFileWriter& operator=(const CDocumentFileWriter&) = delete;

  /// Formats the event's line; a segment as WriteDocument requires.
  void Write(const DocumentEvent& event);
  /// Ends the document and puts it in place.
  void Commit();

 private:
  void WriteOut();

  std::string path_;
  platform::AtomicFile::Flush flush_;
  std::optional<platform::AtomicFile> file_;
  // The lines formatted since the last write to the file.
  std::string pending_;
};

}  // namespace host
