/*
 * Reads both forms of a menu template into a tree of MenuEntry. ReadMenuTemplate picks the form by
 * the version word and places the cursor on the first item; one recursive reader per form then
 * fills a level until an item carries the end flag. All levels share one cursor, so a pop-up's
 * items must be read completely before its next sibling. Data that ends too early is left to the
 * cursor's exceptions.
 */
#include "previewer/MenuTemplate.h"

#include <stdexcept>

#include "platform/ByteCursor.h"

namespace previewer {

namespace {

// The top level is depth 0, so depths 0 to 64 are read and depth 65 throws. This bounds the
// recursion on malformed data.
constexpr int kMaxNesting = 64;

// Standard flags.
constexpr std::uint16_t kMfGrayed = 0x0001;
constexpr std::uint16_t kMfDisabled = 0x0002;
constexpr std::uint16_t kMfChecked = 0x0008;
constexpr std::uint16_t kMfPopup = 0x0010;
constexpr std::uint16_t kMfEnd = 0x0080;
constexpr std::uint16_t kMfSeparator = 0x0800;
constexpr std::uint16_t kMfHelp = 0x4000;
// Extended type, state and flags.
constexpr std::uint32_t kMftSeparator = 0x0800;
constexpr std::uint32_t kMftRightJustify = 0x4000;
// A mask of two bits: either one makes the entry grey.
constexpr std::uint32_t kMfsGrayed = 0x0003;
constexpr std::uint32_t kMfsChecked = 0x0008;
constexpr std::uint32_t kMfsDefault = 0x1000;
constexpr std::uint16_t kExPopup = 0x0001;
constexpr std::uint16_t kExEnd = 0x0080;

void ReadStandardLevel(platform::ByteCursor& cursor, std::vector<MenuEntry>& level, int depth) {
  if (depth > kMaxNesting) throw std::runtime_error("the menu is nested too deeply");
  for (;;) {
    MenuEntry entry;
    const std::uint16_t flags = cursor.read16("item flags");
    entry.popup = (flags & kMfPopup) != 0;
    // A pop-up has no id word in the standard form; reading one would take the first character of
    // its text.
    const std::uint16_t id = entry.popup ? 0 : cursor.read16("item id");
    entry.text = cursor.readSz16("item text");
    entry.grey = (flags & (kMfGrayed | kMfDisabled)) != 0;
    entry.checked = (flags & kMfChecked) != 0;
    entry.rightJustify = (flags & kMfHelp) != 0;
    // A separator is an entry with neither id nor text (or the flag).
    entry.separator = (flags & kMfSeparator) != 0 || (!entry.popup && id == 0 && entry.text.empty());
    if (entry.popup) ReadStandardLevel(cursor, entry.children, depth + 1);
    level.push_back(std::move(entry));
    // The end flag belongs to the last item of its own level, so it is tested only after that
    // item's children have been read.
    if (flags & kMfEnd) return;
  }
}

void ReadExtendedLevel(platform::ByteCursor& cursor, std::vector<MenuEntry>& level, int depth) {
  if (depth > kMaxNesting) throw std::runtime_error("the menu is nested too deeply");
  for (;;) {
    // Text of varying length can end off a 4-byte boundary, so the cursor is aligned before each
    // item.
    cursor.align4();
    MenuEntry entry;
    const std::uint32_t type = cursor.read32("item type");
    const std::uint32_t state = cursor.read32("item state");
    cursor.read32("item id");
    const std::uint16_t flags = cursor.read16("item flags");
    entry.text = cursor.readSz16("item text");
    entry.popup = (flags & kExPopup) != 0;
    entry.separator = (type & kMftSeparator) != 0;
    entry.rightJustify = (type & kMftRightJustify) != 0;
    entry.grey = (state & kMfsGrayed) != 0;
    entry.checked = (state & kMfsChecked) != 0;
    entry.isDefault = (state & kMfsDefault) != 0;
    if (entry.popup) {
      cursor.align4();
      cursor.read32("pop-up help id");
      ReadExtendedLevel(cursor, entry.children, depth + 1);
    }
    level.push_back(std::move(entry));
    if (flags & kExEnd) return;
  }
}

}  // namespace

std::vector<MenuEntry> ReadMenuTemplate(std::span<const std::uint8_t> data) {
  platform::ByteCursor cursor(data);
  const std::uint16_t version = cursor.read16("menu version");
  const std::uint16_t offset = cursor.read16("menu header size");
  std::vector<MenuEntry> entries;
  if (version == 1) {
    cursor.read32("menu help id");
    // The offset counts from byte 4: an offset of 4 leads to byte 8, just after the help id.
    cursor.seek(4 + static_cast<std::uint64_t>(offset), "first item");
    ReadExtendedLevel(cursor, entries, 0);
  } else {
    cursor.skip(offset, "menu header");
    ReadStandardLevel(cursor, entries, 0);
  }
  return entries;
}

}  // namespace previewer
