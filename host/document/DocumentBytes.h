// The bytes of a .vqd file as the document reader reads them. The reader
// parses UTF-8; a document that another tool has saved as UTF-16 (with its
// byte order mark, which XML requires of UTF-16) is transcoded here once,
// so that every offset the reader and its callers use is one into the same
// UTF-8 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ImageBytes.h"

namespace host {

/// The document at `path`, mapped or read as platform::MapWholeFile gives
/// it; a UTF-16 file (little or big endian, byte order mark first) comes
/// back as the same text in UTF-8, its byte order mark included. Nothing
/// (last error set) when the file cannot be read; throws CDocumentError for
/// a path that is no regular file, and with the place for UTF-16 that is
/// not well formed.
std::optional<platform::ImageBytes> MapDocument(const std::string& path);

/// `bytes` transcoded to UTF-8 when they begin with a UTF-16 byte order
/// mark; nothing when they do not. Throws CDocumentError as MapDocument does.
std::optional<std::string> Utf8FromUtf16Document(std::string_view bytes, const std::string& fileName);

/// The bytes of `bytes` as the reader takes them.
inline std::string_view TextOf(const platform::ImageBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.View().data()), bytes.View().size()};
}

}  // namespace host
