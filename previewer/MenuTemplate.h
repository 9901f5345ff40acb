// A menu template read for showing it: every entry with its text, its
// state and its pop-up, in either form of the template.
//
// Standard form: WORD version 0, WORD header size, then the items: WORD
//   flags (MF_POPUP 0x10, MF_END 0x80), WORD id unless a pop-up, WCHAR
//   text[] zero-terminated.
// Extended form: WORD version 1, WORD offset of the items from byte 4,
//   DWORD help id; each item at a 4-byte boundary: DWORD type, DWORD state,
//   DWORD id, WORD flags (0x01 pop-up, 0x80 last), WCHAR text[], padding to
//   4 bytes, and for a pop-up a DWORD help id before its items.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace previewer {

struct MenuEntry {
  std::u16string text;
  bool separator = false;
  bool grey = false;
  bool checked = false;
  bool isDefault = false;
  bool rightJustify = false;  // on the bar: this and what follows stand at its right
  std::vector<MenuEntry> children;
  bool popup = false;
};

/// The top-level entries of the menu template `data`. Throws
/// platform::CursorError for a template that runs past its end, and
/// std::runtime_error for one nested more deeply than any real menu.
std::vector<MenuEntry> ReadMenuTemplate(std::span<const std::uint8_t> data);

}  // namespace previewer
