// Binary menu template → menu model: the records of every entry with their
// label pieces, which the output visitor sends as the menu's markup.
#include "model/menus/CMenuCommand.h"

#include <algorithm>
#include <string>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "model/menus/CMenuResource.h"

namespace model {

namespace {

constexpr std::uint64_t kStandardItemsOffset = 4;
constexpr std::uint64_t kExtendedItemsOffset = 8;

[[noreturn]] void FailNestedTooDeeply(const platform::ByteCursor& cursor) {
  throw platform::CursorError("offset " + platform::HexOffset(cursor.absoluteOffset()) +
                                  ": pop-up menus nested deeper than " + std::to_string(CMenuCommand::kMaxNesting) +
                                  " levels",
                              cursor.absoluteOffset());
}

// Words after the entry that closes the top level belong to no entry. They
// are kept on that entry's record so that a rebuild can write them again.
void CountTrailingWords(CMenuItem& record, platform::ByteCursor& cursor) {
  while (!cursor.atEnd()) {
    record.trailingWords.push_back(cursor.read16("trailing word"));
    ++record.trailingWordCount;
  }
}

void AppendEntryTags(CMenuItem& record, const std::u16string& text, std::int64_t id, bool separator) {
  if (separator) {
    record.pieces.push_back(markup::MakeStandaloneTag("<separator/>", "separator"));
    return;
  }
  record.pieces.push_back(CMenuCommand::ItemStartTag(id));
  record.SplitMenuLabel(text);
  record.pieces.push_back(markup::MakeEndTag("</item>", "item"));
}

}  // namespace

std::shared_ptr<markup::CTagLabelPiece> CMenuCommand::ItemStartTag(std::int64_t id) {
  if (id > 0 && id != 0xFFFF) return markup::MakeStartTag("<item id=\"" + std::to_string(id) + "\">", "item");
  return markup::MakeStartTag("<item>", "item");
}

void CMenuCommand::ReadStandardMenuItem(CMenuItem& record, platform::ByteCursor& cursor, int depth) {
  if (depth > kMaxNesting) FailNestedTooDeeply(cursor);
  record.optionFlags = cursor.read16("option flags");
  const bool last = (record.optionFlags & kMfEnd) != 0;

  if ((record.optionFlags & kMfPopup) == 0) {
    record.commandId = cursor.read16("command id");
    const std::u16string text = cursor.readSz16("item text");
    AppendEntryTags(record, text, record.commandId, text.empty());
    // Every last entry closes its level, whatever its id: leaving the level
    // open would unbalance the rest of the menu's markup.
    if (last) {
      record.pieces.push_back(markup::MakeEndTag("</menu>", "menu"));
      if (depth == 0) CountTrailingWords(record, cursor);
    }
    return;
  }

  const std::u16string text = cursor.readSz16("pop-up text");
  record.pieces.push_back(markup::MakeStartTag("<item>", "item"));
  record.SplitMenuLabel(text);
  record.pieces.push_back(markup::MakeEndTag("</item>", "item"));
  record.pieces.push_back(markup::MakeStartTag("<menu>", "menu"));
  for (bool childWasLast = false; !childWasLast;) {
    CMenuItem child(record.splitter);
    ReadStandardMenuItem(child, cursor, depth + 1);
    childWasLast = (child.optionFlags & kMfEnd) != 0;
    record.children.push_back(std::move(child));
  }
  if (last) {
    record.children.push_back(CMenuItem::MakeClosingRecord(record.splitter));
    if (depth == 0) CountTrailingWords(record, cursor);
  }
}

void CMenuCommand::ReadExtendedMenuItem(CMenuItem& record, platform::ByteCursor& cursor, int depth) {
  if (depth > kMaxNesting) FailNestedTooDeeply(cursor);
  record.type = cursor.read32("type");
  record.state = cursor.read32("state");
  record.id = cursor.read32("id");
  record.flags = cursor.read16("flags");
  const std::u16string text = cursor.readSz16("item text");
  cursor.align4();
  const bool popup = (record.flags & kExPopup) != 0;
  const bool last = (record.flags & kExEnd) != 0;
  if (popup) record.helpId = cursor.read32("pop-up help id");

  // The extended id is a signed number: 0xFFFFFFFF means "no id".
  const bool separator = (record.type & kMftSeparator) != 0;
  if (separator) record.separatorText = text;
  AppendEntryTags(record, text, static_cast<std::int32_t>(record.id), separator);

  if (!popup) {
    if (last) {
      record.pieces.push_back(markup::MakeEndTag("</menu>", "menu"));
      if (depth == 0) CountTrailingWords(record, cursor);
    }
    return;
  }

  record.pieces.push_back(markup::MakeStartTag("<menu>", "menu"));
  for (bool childWasLast = false; !childWasLast;) {
    CMenuItem child(record.splitter);
    ReadExtendedMenuItem(child, cursor, depth + 1);
    childWasLast = (child.flags & kExEnd) != 0;
    record.children.push_back(std::move(child));
  }
  if (last) {
    record.children.push_back(CMenuItem::MakeClosingRecord(record.splitter));
    if (depth == 0) CountTrailingWords(record, cursor);
  }
}

void CMenuCommand::Execute(std::span<const std::uint8_t> data, CResource& resource) {
  auto* menu = dynamic_cast<CMenuResource*>(&resource);
  if (menu == nullptr) {
    frame::Trace("menu reader: the resource is not a menu\n");
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
  const bool extended = menu->IsExtended();
  // The resource's size ends the data; a span shorter than it ends it earlier.
  platform::ByteCursor cursor(data.first(std::min<std::size_t>(data.size(), menu->size)));

  menu->records.clear();
  menu->splitter = std::make_shared<markup::CLabelSplitter>();
  menu->sourceData.clear();
  if (!extended && !menu->IsStandard()) {
    const std::span<const std::uint8_t> read = data.first(std::min<std::size_t>(data.size(), menu->size));
    menu->sourceData.assign(read.begin(), read.end());
  }
  try {
    // The header size and header offset words are kept but not followed:
    // the items always start right after the header.
    cursor.seek(extended ? kExtendedItemsOffset : kStandardItemsOffset, "menu header");

    CMenuItem opening(menu->splitter);
    opening.pieces.push_back(markup::MakeStartTag("<menu id=\"" + menu->identifierText + "\">", "menu"));
    menu->records.push_back(std::move(opening));

    bool topLevelClosed = false;
    while (!cursor.atEnd()) {
      CMenuItem record(menu->splitter);
      if (extended) {
        ReadExtendedMenuItem(record, cursor, 0);
        topLevelClosed = (record.flags & kExEnd) != 0;
      } else {
        ReadStandardMenuItem(record, cursor, 0);
        topLevelClosed = (record.optionFlags & kMfEnd) != 0;
      }
      menu->records.push_back(std::move(record));
    }
    // Entries that run to the end of the data without a last entry are a
    // cut template. A header alone is an empty menu, as resource compilers
    // write one; its menu element is closed by a closing record.
    if (!topLevelClosed) {
      if (menu->records.size() > 1)
        throw platform::CursorError("offset " + platform::HexOffset(cursor.absoluteOffset()) +
                                        ": the data end before the last entry of the top level",
                                    cursor.absoluteOffset());
      menu->records.push_back(CMenuItem::MakeClosingRecord(menu->splitter));
    }
  } catch (const platform::CursorError& error) {
    frame::TraceF("menu %s (%s form): %s\n", menu->identifierText.c_str(), extended ? "extended" : "standard",
                  error.what());
    menu->records.clear();  // no half-read menu reaches the output
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
}

}  // namespace model
