// Version information, model to binary. The source layout is written back
// field by field; what changes is the value of the patched String entries
// and, from them upwards, the lengths.
//
// Block lengths are recomputed from the bytes a block holds rather than
// shifted by a fixed amount, so a changed value always stays inside its
// entry and every enclosing block, whichever way the source counted a
// block's final padding: a source length that covered the padding up to the
// next 32-bit boundary keeps doing so, any other excess (zero fill) is kept
// as zeros, and an unchanged block keeps the length it was read with.
#include "model/versioninfo/CVersionInfoWriter.h"

#include <algorithm>

namespace model {

namespace {

constexpr std::uint64_t kMaxBlockLength = 0xFFFF;

std::uint64_t Align4(std::uint64_t size) {
  return (size + 3) & ~std::uint64_t{3};
}

// Header fields, key with terminator, and the padding words read after it.
std::uint64_t HeadSize(const VersionBlockHeader& header) {
  return 6 + 2 * (header.key.size() + 1) + 2 * std::uint64_t{header.paddingWords};
}

template <typename Child>
std::uint64_t ChildrenEnd(std::uint64_t size, const std::vector<Child>& children) {
  for (const Child& child : children) size = Align4(size) + child.header.length;
  return size;
}

// The bytes a block held in the source, up to the end of its last field or
// child, as the reader laid them out.
std::uint64_t SourceContent(const VersionString& string) {
  return HeadSize(string.header) + (string.hasValue ? 2 * (string.value.size() + 1) : 0);
}
std::uint64_t SourceContent(const VersionStringTable& table) {
  return ChildrenEnd(HeadSize(table.header), table.strings);
}
std::uint64_t SourceContent(const VersionStringFileInfo& info) {
  return ChildrenEnd(HeadSize(info.header), info.tables);
}
std::uint64_t SourceContent(const VersionVar& var) {
  return HeadSize(var.header) + 2 * std::uint64_t{var.value.size()};
}
std::uint64_t SourceContent(const VersionVarFileInfo& info) {
  return ChildrenEnd(HeadSize(info.header), info.vars);
}
std::uint64_t SourceContent(const VersionImage& image) {
  std::uint64_t size = HeadSize(image.root) + (image.fixedInfo ? 4 * kFixedFileInfoFields : 0);
  auto add = [&size](std::uint64_t length) { size = Align4(size) + length; };
  if (image.varFileInfoFirst && image.varFileInfo) add(image.varFileInfo->header.length);
  if (image.stringFileInfo) add(image.stringFileInfo->header.length);
  if (!image.varFileInfoFirst && image.varFileInfo) add(image.varFileInfo->header.length);
  // The reader does not keep where unknown children stood; they are taken
  // as the last ones, which is where they are written.
  for (const auto& other : image.otherBlocks) add(other.size());
  return size;
}

// The length of a block whose content now takes `newContent` bytes.
std::uint64_t NewLength(const VersionBlockHeader& header, std::uint64_t sourceContent, std::uint64_t newContent) {
  // A hand-made image may claim less than it holds; the block must hold it.
  if (newContent == sourceContent) return std::max<std::uint64_t>(header.length, newContent);
  const std::uint64_t slack = header.length > sourceContent ? header.length - sourceContent : 0;
  if (slack != 0 && header.length == Align4(sourceContent)) return Align4(newContent);
  return newContent + slack;
}

void AlignBytes(CResourceBuffer& out) {
  while (out.Size() % 4 != 0) out.AppendByte(0);
}

void WriteKey(CResourceBuffer& out, const VersionBlockHeader& header) {
  for (char16_t unit : header.key) out.AppendWord(unit);
  out.AppendWord(0);
  for (std::uint16_t i = 0; i < header.paddingWords; ++i) out.AppendWord(0);
}

// Starts a block: its header with the length to be patched, key, padding.
std::size_t BeginBlock(CResourceBuffer& out, const VersionBlockHeader& header, std::uint16_t valueLength) {
  const std::size_t start = out.Size();
  out.AppendWord(header.length);
  out.AppendWord(valueLength);
  out.AppendWord(header.type);
  WriteKey(out, header);
  return start;
}

// Ends a block begun at `start`: fills it up to its length and patches that.
void EndBlock(CResourceBuffer& out, std::size_t start, const VersionBlockHeader& header, std::uint64_t sourceContent) {
  const std::uint64_t newContent = out.Size() - start;
  const std::uint64_t length = NewLength(header, sourceContent, newContent);
  if (length > kMaxBlockLength)
    throw VersionTooLongError("version block \"" + std::string(header.key.begin(), header.key.end()) + "\" needs " +
                              std::to_string(length) + " bytes");
  while (out.Size() < start + length) out.AppendByte(0);
  out.PatchWord(start, static_cast<std::uint16_t>(length));
}

}  // namespace

const std::u16string* CVersionInfoWriter::NewValueOf(const VersionString& string) {
  auto it = newValues_.find(string.normalisedKey);
  if (it == newValues_.end() || it->second.empty() || !string.hasValue) return nullptr;
  if (!patched_.emplace(string.normalisedKey, true).second) return nullptr;
  return &it->second;
}

void CVersionInfoWriter::WriteString(CResourceBuffer& out, const VersionString& string) {
  const std::u16string* newValue = NewValueOf(string);
  const std::u16string& value = newValue ? *newValue : string.value;
  // The value length counts characters with the terminator; it moves by the
  // change in characters, so a source that counted otherwise stays as it was.
  std::int64_t valueLength = string.header.valueLength;
  if (newValue) valueLength += static_cast<std::int64_t>(value.size()) - static_cast<std::int64_t>(string.value.size());
  if (valueLength < 0 || valueLength > static_cast<std::int64_t>(kMaxBlockLength))
    throw VersionTooLongError("value length of version string \"" +
                              std::string(string.header.key.begin(), string.header.key.end()) + "\" out of range");
  const std::size_t start = BeginBlock(out, string.header, static_cast<std::uint16_t>(valueLength));
  if (string.hasValue) {
    for (char16_t unit : value) out.AppendWord(unit);
    out.AppendWord(0);
  }
  EndBlock(out, start, string.header, SourceContent(string));
}

void CVersionInfoWriter::WriteStringTable(CResourceBuffer& out, const VersionStringTable& table) {
  const std::size_t start = BeginBlock(out, table.header, table.header.valueLength);
  for (const VersionString& string : table.strings) {
    AlignBytes(out);
    WriteString(out, string);
  }
  EndBlock(out, start, table.header, SourceContent(table));
}

void CVersionInfoWriter::WriteStringFileInfo(CResourceBuffer& out, const VersionStringFileInfo& info) {
  const std::size_t start = BeginBlock(out, info.header, info.header.valueLength);
  for (const VersionStringTable& table : info.tables) {
    AlignBytes(out);
    WriteStringTable(out, table);
  }
  EndBlock(out, start, info.header, SourceContent(info));
}

void CVersionInfoWriter::WriteVar(CResourceBuffer& out, const VersionVar& var) {
  const std::size_t start = BeginBlock(out, var.header, var.header.valueLength);
  for (std::uint16_t word : var.value) out.AppendWord(word);
  EndBlock(out, start, var.header, SourceContent(var));
}

void CVersionInfoWriter::WriteVarFileInfo(CResourceBuffer& out, const VersionVarFileInfo& info) {
  const std::size_t start = BeginBlock(out, info.header, info.header.valueLength);
  for (const VersionVar& var : info.vars) {
    AlignBytes(out);
    WriteVar(out, var);
  }
  EndBlock(out, start, info.header, SourceContent(info));
}

void CVersionInfoWriter::Write(CResourceBuffer& out) {
  patched_.clear();
  // The root is the first block of the resource data, which starts aligned.
  const std::size_t start = BeginBlock(out, image_.root, image_.root.valueLength);
  if (image_.fixedInfo)
    for (std::uint32_t field : *image_.fixedInfo) out.AppendDword(field);
  if (image_.stringFileInfo) {
    AlignBytes(out);
    WriteStringFileInfo(out, *image_.stringFileInfo);
  }
  if (image_.varFileInfo) {
    AlignBytes(out);
    WriteVarFileInfo(out, *image_.varFileInfo);
  }
  for (const auto& other : image_.otherBlocks) {
    AlignBytes(out);
    out.AppendBytes(other);
  }
  EndBlock(out, start, image_.root, SourceContent(image_));
}

}  // namespace model
