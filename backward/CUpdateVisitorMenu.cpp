// Menu model with its translated pieces → menu template, written in the
// form it was read in: every binary field (flags, types, states, ids, help
// ids, header words, trailing words) as read, only the texts joined from the
// translation. The layouts are documented in model/menus/CMenuCommand.h.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "backward/CUpdateVisitor.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "model/menus/CMenuCommand.h"
#include "model/menus/CMenuResource.h"

namespace backward {

namespace {

using model::CMenuCommand;
using model::CMenuItem;

constexpr std::uint16_t kMenuResourceType = 4;
constexpr std::size_t kMaxItemText = 256;
constexpr const char* kUnknownFormMessage =
    "Error: The menu %s cannot be written with its translation: its header (first word %u) is of neither the "
    "standard nor the extended form, and such a menu is only written back as it was read.";

std::string FormatUnknownForm(const model::CMenuResource& menu) {
  const int length =
      std::snprintf(nullptr, 0, kUnknownFormMessage, menu.identifierText.c_str(), static_cast<unsigned>(menu.version));
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  std::snprintf(text.data(), text.size() + 1, kUnknownFormMessage, menu.identifierText.c_str(),
                static_cast<unsigned>(menu.version));
  return text;
}

// Whether the entry's text is checked as the text of a top-level entry:
// only those show the pop-up placeholder when empty in preview.
enum class Level { Top, Nested };

// The entry's label text as the template writes it, checked for emptiness
// and length.
std::u16string EntryText(CUpdateVisitor& visitor, const CMenuItem& record, Level level) {
  std::u16string text = visitor.JoinLabelPieces(record.pieces, /*stringMode=*/false);
  visitor.VerifyTranslatedTextLen(text, kMaxItemText, /*emptyIsAlert=*/true, level == Level::Top);
  return text;
}

// Words that followed the menu's data after this entry, written again as
// they were read.
void AppendTrailingWords(const CMenuItem& record, model::CResourceBuffer& buffer) {
  for (std::uint32_t i = 0; i < record.trailingWordCount; ++i)
    buffer.AppendWord(i < record.trailingWords.size() ? record.trailingWords[i] : 0);
}

void WriteStandardMenuItems(CUpdateVisitor& visitor, const std::vector<CMenuItem>& records,
                            model::CResourceBuffer& buffer, Level level);

void WriteStandardMenuItem(CUpdateVisitor& visitor, const CMenuItem& record, model::CResourceBuffer& buffer,
                           Level level) {
  // The opening record and the closing records stand for no entry.
  if (record.optionFlags == CMenuItem::kUnset16) return;
  buffer.AppendWord(record.optionFlags);
  if ((record.optionFlags & CMenuCommand::kMfPopup) == 0) buffer.AppendWord(record.commandId);
  buffer.AppendSzOrOrd(EntryText(visitor, record, level));
  if (!record.children.empty()) WriteStandardMenuItems(visitor, record.children, buffer, Level::Nested);
  AppendTrailingWords(record, buffer);
}

void WriteStandardMenuItems(CUpdateVisitor& visitor, const std::vector<CMenuItem>& records,
                            model::CResourceBuffer& buffer, Level level) {
  for (const CMenuItem& record : records) WriteStandardMenuItem(visitor, record, buffer, level);
}

void WriteExtendedMenuItems(CUpdateVisitor& visitor, const std::vector<CMenuItem>& records,
                            model::CResourceBuffer& buffer, Level level);

void WriteExtendedMenuItem(CUpdateVisitor& visitor, const CMenuItem& record, model::CResourceBuffer& buffer,
                           Level level) {
  if (record.type == CMenuItem::kUnset32) return;
  buffer.AppendDword(record.type);
  buffer.AppendDword(record.state);
  buffer.AppendDword(record.id);
  buffer.AppendWord(record.flags);
  std::u16string text = EntryText(visitor, record, level);
  // The markup shows a separator without its text: what the template had
  // there is written back.
  if ((record.type & CMenuCommand::kMftSeparator) != 0 && text.empty()) text = record.separatorText;
  buffer.AppendSzOrOrd(text);
  buffer.AlignToDword();
  if ((record.flags & CMenuCommand::kExPopup) != 0) buffer.AppendDword(record.helpId);
  if (!record.children.empty()) WriteExtendedMenuItems(visitor, record.children, buffer, Level::Nested);
  AppendTrailingWords(record, buffer);
}

void WriteExtendedMenuItems(CUpdateVisitor& visitor, const std::vector<CMenuItem>& records,
                            model::CResourceBuffer& buffer, Level level) {
  for (const CMenuItem& record : records) WriteExtendedMenuItem(visitor, record, buffer, level);
}

const markup::LabelPieceList& OpeningPieces(const model::CMenuResource& menu) {
  static const markup::LabelPieceList kNone;
  return menu.records.empty() ? kNone : menu.records.front().pieces;
}

// The standard template of `menu` with its translated texts.
model::CResourceBuffer StandardMenuBuffer(CUpdateVisitor& visitor, model::CMenuResource& menu) {
  visitor.ResetContext();
  model::CResourceBuffer buffer;
  buffer.AppendWord(menu.version);
  buffer.AppendWord(menu.headerSize);
  const long number = visitor.FirstResourceIdOfPieces(OpeningPieces(menu));
  frame::TraceF("Constructing menu buffer id = %ld............\n", number);
  WriteStandardMenuItems(visitor, menu.records, buffer, Level::Top);
  frame::TraceF("Constructed menu buffer id = %ld.\n", number);
  frame::TraceF("Deleting source menu id = %ld..........\n", number);
  frame::TraceF("Updating translated menu id = %ld..........\n", number);
  return buffer;
}

int RebuildStandardMenu(CUpdateVisitor& visitor, model::CMenuResource& menu) {
  const model::CResourceBuffer buffer = StandardMenuBuffer(visitor, menu);
  return visitor.WriteResource(kMenuResourceType, menu.identifierText, buffer, menu.targetLanguage);
}

// A menu whose first word names neither form was read as a standard one but
// cannot be rebuilt: it was removed under the source language, so it is
// written back as read under the target language (the bytes compared below
// equal). That keeps it whole only
// while its texts are the source's, which holds exactly when the standard
// form with the translation in place gives the bytes read; otherwise the
// translation could not reach the binary and the conversion fails.
int WriteUnknownFormMenu(CUpdateVisitor& visitor, model::CMenuResource& menu) {
  const model::CResourceBuffer rebuilt = StandardMenuBuffer(visitor, menu);
  if (!std::ranges::equal(rebuilt.Data(), menu.sourceData))
    throw frame::CVerificationException(FormatUnknownForm(menu), "CUpdateVisitor", "VisitMenu");
  return visitor.WriteResource(kMenuResourceType, menu.identifierText, rebuilt, menu.targetLanguage);
}

int RebuildExtendedMenu(CUpdateVisitor& visitor, model::CMenuResource& menu) {
  visitor.ResetContext();
  frame::Trace("\nReady to construct menu buffer............\n");
  model::CResourceBuffer buffer;
  buffer.AppendWord(menu.version);
  buffer.AppendWord(menu.headerOffset);
  buffer.AppendDword(menu.helpId);
  visitor.FirstResourceIdOfPieces(OpeningPieces(menu));
  WriteExtendedMenuItems(visitor, menu.records, buffer, Level::Top);
  return visitor.WriteResource(kMenuResourceType, menu.identifierText, buffer, menu.targetLanguage);
}

}  // namespace

int CUpdateVisitor::VisitMenu(model::CMenuResource& menu) {
  ResetContext();
  if (menu.IsExtended()) return RebuildExtendedMenu(*this, menu);
  if (menu.IsStandard()) return RebuildStandardMenu(*this, menu);
  return WriteUnknownFormMenu(*this, menu);
}

}  // namespace backward
