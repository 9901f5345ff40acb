// Reading a document file, and transcoding one saved as UTF-16.
#include "host/document/DocumentBytes.h"

#include <cstdint>
#include <vector>

#include "host/document/CDocumentError.h"
#include "host/document/Utf8.h"
#include "platform/FileSystem.h"

namespace host {

std::optional<std::string> Utf8FromUtf16Document(std::string_view bytes, const std::string& fileName) {
  if (bytes.size() < 2) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE;
  if (!little && !(b0 == 0xFE && b1 == 0xFF)) return std::nullopt;
  // The place of a fault is counted in the text decoded so far, as the
  // reader counts it: lines and characters.
  std::uint64_t line = 1;
  std::uint64_t column = 0;  // the byte order mark takes none
  auto fail = [&](const std::string& problem) {
    throw CDocumentError(fileName, line, column + 1, "invalid UTF-16: " + problem);
  };
  if (bytes.size() % 2 != 0)
    throw CDocumentError(fileName, 0, 0, "invalid UTF-16: the file has an odd number of bytes");
  auto unit = [&](std::size_t at) -> char16_t {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
  };
  std::string out;
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    char32_t c = unit(at);
    if (c >= 0xDC00 && c <= 0xDFFF) fail("a low surrogate without its high surrogate");
    if (c >= 0xD800 && c <= 0xDBFF) {
      const char32_t low = at + 2 < bytes.size() ? unit(at + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without its low surrogate");
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    AppendUtf8(out, c);
    if (c == '\n') {
      ++line;
      column = 0;
    } else if (at != 0) {
      ++column;
    }
  }
  return out;
}

std::optional<platform::ImageBytes> MapDocument(const std::string& path) {
  std::optional<platform::ImageBytes> bytes = platform::MapWholeFile(path);
  if (!bytes) {
    // A FIFO or a device would never end, or block; it is refused unopened.
    if (platform::PathExists(path) && !platform::FileExists(path))
      throw CDocumentError(path, 0, 0, "cannot read the document: it is not a regular file");
    return bytes;
  }
  if (std::optional<std::string> utf8 = Utf8FromUtf16Document(TextOf(*bytes), path))
    return platform::ImageBytes(std::vector<std::uint8_t>(utf8->begin(), utf8->end()));
  return bytes;
}

}  // namespace host
