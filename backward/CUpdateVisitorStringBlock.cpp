// String table blocks, model to binary: the block's entries, with their
// translated pieces, joined back into texts and written as the sixteen
// counted strings of the block (the layout is described where blocks are
// read, model/strings/CStringBlockCommand.cpp).
#include "backward/CUpdateVisitor.h"
#include "frame/Trace.h"
#include "model/CResource.h"
#include "model/strings/CStringBlockResource.h"

namespace backward {

namespace {

constexpr std::size_t kStringsPerBlock = 16;
constexpr std::size_t kMaxStringLength = 4096;

// Every unit is written, a zero unit included: the reader keeps zero units
// inside a string, and the length word counts them.
void AppendString(model::CResourceBuffer& buffer, const std::u16string& text) {
  buffer.AppendWord(static_cast<std::uint16_t>(text.size()));
  buffer.AppendWords(text);
}

void AppendEmptyStrings(model::CResourceBuffer& buffer, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) buffer.AppendWord(0);
}

}  // namespace

int CUpdateVisitor::VisitStringBlock(model::CStringBlockResource& resource) {
  ResetContext();
  // A block the copy never reached (the translation ran out first) still
  // has its entries to make.
  resource.EnsureEntries();
  const std::int32_t block = resource.BlockNumber();
  const std::int32_t low = resource.FirstStringId();
  const std::int32_t high = resource.LastStringId();
  frame::Trace("\nReady to construct string buffer............\n");
  frame::TraceF("Constructing string buffer id = %ld............\n", static_cast<long>(block));

  model::CResourceBuffer buffer;
  std::int64_t next = low;
  std::int64_t written = 0;
  for (const model::CStringBlockResource::Entry& entry : resource.entries) {
    const std::int32_t id = FirstResourceIdOfPieces(entry.pieces);
    if (id < low || id > high) continue;
    // A string whose slot is already written would shift every later string
    // of the block; the first one for a slot is kept.
    if (id < next) {
      frame::TraceF("String block %ld: string id = %ld is out of order, skipped.\n", static_cast<long>(block),
                    static_cast<long>(id));
      continue;
    }
    std::u16string text = JoinLabelPieces(entry.pieces, true);
    VerifyTranslatedTextLen(text, kMaxStringLength, false, false);
    AppendEmptyStrings(buffer, id - next);
    written += id - next;
    AppendString(buffer, text);
    ++written;
    next = id + 1;
  }
  AppendEmptyStrings(buffer, static_cast<std::int64_t>(kStringsPerBlock) - written);

  frame::Trace("String buffer has been constructed.\n");
  frame::TraceF("Deleting source string block id = %ld..........\n", static_cast<long>(block));
  frame::TraceF("Updating translated string block id = %ld............\n", static_cast<long>(block));
  return WriteResource(static_cast<std::uint16_t>(model::ResourceKind::StringTable), resource.identifierText, buffer,
                       resource.targetLanguage);
}

}  // namespace backward
