// Version information resource data → version image and translatable fields.
//
// The reader walks the block tree by the blocks' own lengths: every child is
// read through a cursor over exactly its bytes, so a length that runs past
// its parent, or past the data, is a parse failure rather than a read of the
// next block. There is no fixed capacity for keys, values or entries.
#include "model/versioninfo/CVersionInfoCommand.h"

#include <string_view>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "model/versioninfo/CVersionInfoResource.h"
#include "platform/ByteCursor.h"

namespace model {

namespace {

using platform::ByteCursor;

// wLength, wValueLength, wType.
constexpr std::uint16_t kBlockHeaderSize = 6;
constexpr std::uint16_t kFixedFileInfoSize = 4 * kFixedFileInfoFields;
// The zero words a String entry may carry between its key and its value:
// alignment, and the terminator of an empty value.
constexpr std::uint16_t kMaxStringPaddingWords = 8;

constexpr std::u16string_view kVarFileInfoKey = u"VarFileInfo";
constexpr std::u16string_view kStringFileInfoKey = u"StringFileInfo";

// Tested in this order; a key that contains several takes the last.
constexpr std::u16string_view kStandardKeys[] = {
    u"comments",       u"companyname",     u"filedescription",  u"fileversion", u"internalname",
    u"legalcopyright", u"legaltrademarks", u"originalfilename", u"productname", u"productversion"};

[[noreturn]] void Fail(const ByteCursor& cursor, std::uint64_t at, const std::string& what) {
  const std::uint64_t absolute = cursor.base() + at;
  throw platform::CursorError("offset " + platform::HexOffset(absolute) + ": " + what, absolute);
}

bool NextWordIsZero(const ByteCursor& cursor) {
  if (cursor.remaining() < 2) return false;
  ByteCursor peek = cursor;
  return peek.read16() == 0;
}

bool Contains(std::u16string_view text, std::u16string_view word) {
  return text.find(word) != text.npos;
}

VersionBlockHeader ReadHeader(ByteCursor& block) {
  VersionBlockHeader header;
  header.length = block.read16("block length");
  header.valueLength = block.read16("value length");
  header.type = block.read16("type");
  header.key = block.readSz16("key");
  return header;
}

// Skips the zero words up to the next 32-bit boundary and records them.
void ReadAlignment(ByteCursor& block, VersionBlockHeader& header) {
  const std::uint64_t before = block.offset();
  block.align4();
  header.paddingWords = static_cast<std::uint16_t>((block.offset() - before) / 2);
}

// Calls `read` with a cursor over each child block of `block`, from its
// position to its end.
template <typename ReadChild>
void ForEachChild(ByteCursor& block, ReadChild&& read) {
  for (;;) {
    block.align4();
    if (block.atEnd()) return;
    const std::uint64_t start = block.offset();
    ByteCursor peek = block;
    const std::uint16_t length = peek.read16("block length");
    // Some tools fill the end of a block with zeros: no child starts there.
    if (length == 0) return;
    if (length < kBlockHeaderSize)
      Fail(block, start, "block length " + std::to_string(length) + " is shorter than a block header");
    ByteCursor child = block.sub(start, length, "child block");
    read(child);
    block.seek(start + length);
  }
}

std::u16string NormaliseKey(std::u16string_view key) {
  std::u16string lower(key);
  for (char16_t& ch : lower)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
  std::u16string normalised = lower;
  for (std::u16string_view standard : kStandardKeys)
    if (Contains(lower, standard)) normalised = standard;
  return normalised;
}

VersionString ReadString(ByteCursor& entry) {
  VersionString string;
  string.header = ReadHeader(entry);
  // Zero words after the key are taken as padding, the terminator of an
  // empty value among them; the rebuild writes the same number back.
  while (string.header.paddingWords < kMaxStringPaddingWords && NextWordIsZero(entry)) {
    entry.read16("padding");
    ++string.header.paddingWords;
  }
  string.normalisedKey = NormaliseKey(string.header.key);
  if (string.header.valueLength >= 2 && !entry.atEnd()) {
    string.value = entry.readSz16("value");
    string.hasValue = true;
  }
  return string;
}

VersionStringTable ReadStringTable(ByteCursor& block) {
  VersionStringTable table;
  table.header = ReadHeader(block);
  ReadAlignment(block, table.header);
  ForEachChild(block, [&](ByteCursor& entry) { table.strings.push_back(ReadString(entry)); });
  return table;
}

VersionStringFileInfo ReadStringFileInfo(ByteCursor& block, VersionBlockHeader header) {
  VersionStringFileInfo info;
  info.header = std::move(header);
  ForEachChild(block, [&](ByteCursor& table) { info.tables.push_back(ReadStringTable(table)); });
  return info;
}

VersionVar ReadVar(ByteCursor& block) {
  VersionVar var;
  var.header = ReadHeader(block);
  ReadAlignment(block, var.header);
  const std::uint16_t words = var.header.valueLength / 2;
  block.requireArray(words, 2, "var value");
  for (std::uint16_t i = 0; i < words; ++i) var.value.push_back(block.read16("var value"));
  return var;
}

VersionVarFileInfo ReadVarFileInfo(ByteCursor& block, VersionBlockHeader header) {
  VersionVarFileInfo info;
  info.header = std::move(header);
  ForEachChild(block, [&](ByteCursor& var) { info.vars.push_back(ReadVar(var)); });
  return info;
}

VersionImage ReadImage(std::span<const std::uint8_t> data) {
  ByteCursor whole(data);
  ByteCursor peek = whole;
  const std::uint16_t rootLength = peek.read16("root block length");
  if (rootLength < kBlockHeaderSize)
    Fail(whole, 0, "root block length " + std::to_string(rootLength) + " is shorter than a block header");
  // Bytes after the root block (alignment of the resource data) are not ours.
  ByteCursor root = whole.sub(0, rootLength, "root block");

  VersionImage image;
  image.root = ReadHeader(root);
  ReadAlignment(root, image.root);
  if (image.root.valueLength == kFixedFileInfoSize) {
    std::array<std::uint32_t, kFixedFileInfoFields> fixed{};
    for (std::uint32_t& field : fixed) field = root.read32("fixed file information");
    image.fixedInfo = fixed;
  } else if (image.root.valueLength != 0) {
    Fail(root, root.offset(),
         "fixed file information of " + std::to_string(image.root.valueLength) + " bytes, expected " +
             std::to_string(kFixedFileInfoSize));
  }

  ForEachChild(root, [&](ByteCursor& child) {
    VersionBlockHeader header = ReadHeader(child);
    ReadAlignment(child, header);
    if (Contains(header.key, kVarFileInfoKey) && !image.varFileInfo) {
      image.varFileInfoFirst = !image.stringFileInfo.has_value();
      image.varFileInfo = ReadVarFileInfo(child, std::move(header));
    } else if (Contains(header.key, kStringFileInfoKey) && !image.stringFileInfo) {
      image.stringFileInfo = ReadStringFileInfo(child, std::move(header));
    } else {
      image.otherBlocks.emplace_back(child.data().begin(), child.data().end());
    }
  });
  return image;
}

// A value split at its line breaks: text runs, and an inline piece for each
// carriage return and line feed.
markup::LabelPieceList ValuePieces(const std::u16string& value) {
  markup::LabelPieceList pieces;
  std::u16string run;
  auto flush = [&] {
    if (!run.empty()) pieces.push_back(markup::MakeTextPiece(std::move(run)));
    run.clear();
  };
  for (char16_t ch : value) {
    if (ch == u'\r' || ch == u'\n') {
      flush();
      pieces.push_back(markup::MakeInlineTag(ch == u'\r' ? kVersionCarriageReturnPiece : kVersionLineFeedPiece));
    } else {
      run.push_back(ch);
    }
  }
  flush();
  return pieces;
}

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

void CVersionInfoCommand::Execute(std::span<const std::uint8_t> data, CResource& resource) {
  auto* version = dynamic_cast<CVersionInfoResource*>(&resource);
  if (version == nullptr) {
    frame::TraceF("Version information %s: the resource is not a version information resource.\n",
                  resource.identifierText.c_str());
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
  try {
    version->image = ReadImage(data);
  } catch (const platform::CursorError& e) {
    frame::TraceF("Version information %s: %s\n", resource.identifierText.c_str(), e.what());
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }

  version->valueTable.clear();
  if (version->image.stringFileInfo)
    for (const VersionStringTable& table : version->image.stringFileInfo->tables)
      for (const VersionString& string : table.strings) version->valueTable.emplace(string.normalisedKey, string.value);

  version->fields.clear();
  for (const char* key : kVersionFieldKeys) {
    auto it = version->valueTable.find(Widen(key));
    if (it == version->valueTable.end() || it->second.empty()) continue;
    VersionField field;
    field.key = key;
    field.pieces.push_back(markup::MakeStartTag("<" + field.key + ">", field.key));
    for (markup::LabelPiecePtr& piece : ValuePieces(it->second)) field.pieces.push_back(std::move(piece));
    field.pieces.push_back(markup::MakeEndTag("</" + field.key + ">", field.key));
    version->fields.push_back(std::move(field));
  }
  version->hasTranslatableFields = !version->fields.empty();
}

}  // namespace model
