// The in-memory copy of a version information resource as read, kept whole
// so that the rebuild (CVersionInfoWriter) can patch the translated values into the source layout
// and write every other block back as it was.
//
// Binary layout (little-endian). Every block is
//   WORD wLength;       // bytes of the block, children included
//   WORD wValueLength;  // String: characters incl. terminator; other blocks: bytes
//   WORD wType;         // 1 text, 0 binary
//   WCHAR szKey[];      // zero-terminated, then zero words up to a 32-bit boundary
//   value, zero words up to a 32-bit boundary, child blocks (each 32-bit aligned)
// nested as
//   "VS_VERSION_INFO"   value: VS_FIXEDFILEINFO, 13 DWORDs
//     "StringFileInfo"  (before or after VarFileInfo)
//       "040904b0"      a StringTable: language and code page in hexadecimal
//         String*       key, value: UTF-16 text with terminator
//     "VarFileInfo"
//       Var*            normally "Translation"; value: WORDs
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace model {

/// The header of one block, as read.
struct VersionBlockHeader {
  std::uint16_t length = 0;
  std::uint16_t valueLength = 0;
  std::uint16_t type = 0;
  std::u16string key;  // without its terminator
  /// Zero words read after the key, inside the block: the alignment, and for
  /// a String entry also the terminator of an empty value (up to 8 words).
  std::uint16_t paddingWords = 0;
};

/// One named text value of a StringTable.
struct VersionString {
  VersionBlockHeader header;
  /// The key lower-cased, or the standard key it contains.
  std::u16string normalisedKey;
  /// The text without its terminator; empty when the value length is below 2.
  std::u16string value;
  /// Whether the value and its terminator were read after the padding (an
  /// empty value's terminator is one of the padding words instead).
  bool hasValue = false;
};

struct VersionStringTable {
  VersionBlockHeader header;
  std::vector<VersionString> strings;
};

struct VersionStringFileInfo {
  VersionBlockHeader header;
  std::vector<VersionStringTable> tables;
};

/// One binary value of VarFileInfo, normally the translation list.
struct VersionVar {
  VersionBlockHeader header;
  std::vector<std::uint16_t> value;  // value length / 2 words
};

struct VersionVarFileInfo {
  VersionBlockHeader header;
  std::vector<VersionVar> vars;
};

/// The number of 32-bit fields of VS_FIXEDFILEINFO.
inline constexpr std::size_t kFixedFileInfoFields = 13;

struct VersionImage {
  VersionBlockHeader root;
  /// Signature, structure version, file and product versions, flags mask,
  /// flags, OS, type, subtype, date; absent when the root has no value.
  std::optional<std::array<std::uint32_t, kFixedFileInfoFields>> fixedInfo;
  std::optional<VersionStringFileInfo> stringFileInfo;
  std::optional<VersionVarFileInfo> varFileInfo;
  /// Whether VarFileInfo came before StringFileInfo in the source.
  bool varFileInfoFirst = false;
  /// Children of the root that are neither of the two, byte for byte.
  std::vector<std::vector<std::uint8_t>> otherBlocks;
};

}  // namespace model
