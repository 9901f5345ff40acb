// Reads a menu template, standard or extended, into the menu model: one
// record per entry with its label pieces and its binary fields.
//
// Standard form (all little-endian, nothing aligned):
//   WORD version (0), WORD header size; then from byte 4 the items:
//   WORD option flags (MF_POPUP 0x0010: a pop-up whose items follow it;
//        MF_END 0x0080: last item of its level; other bits kept as read)
//   WORD command id            -- only when MF_POPUP is clear
//   WCHAR text[] NUL-terminated -- empty for a separator
//
// Extended form:
//   WORD version (1), WORD header offset, DWORD help id; then from byte 8
//   the items, each at a 4-byte boundary of the resource data:
//   DWORD type (MFT_SEPARATOR 0x800), DWORD state, DWORD id,
//   WORD flags (0x0001 pop-up, 0x0080 last of its level),
//   WCHAR text[] NUL-terminated, padding to a 4-byte boundary,
//   DWORD help id              -- only for a pop-up
#pragma once

#include "model/CResourceCommand.h"
#include "model/menus/CMenuItem.h"
#include "platform/ByteCursor.h"

namespace model {

class CMenuResource;

class CMenuCommand final : public CResourceCommand {
 public:
  static constexpr std::uint16_t kMfPopup = 0x0010;
  static constexpr std::uint16_t kMfEnd = 0x0080;
  static constexpr std::uint32_t kMftSeparator = 0x00000800;
  static constexpr std::uint16_t kExPopup = 0x0001;
  static constexpr std::uint16_t kExEnd = 0x0080;
  /// Pop-ups nested deeper than this are refused: real menus stay far below
  /// it, and a damaged template must not exhaust the stack of the reader or
  /// of the walks over the model.
  static constexpr int kMaxNesting = 64;

  /// Reads the menu into `resource` (a CMenuResource), up to its size; a
  /// failure raises CParserException with the corrupted-document message.
  void Execute(std::span<const std::uint8_t> data, CResource& resource) override;

  /// Read one entry at the cursor into `record`, and for a pop-up its whole
  /// subtree. `depth` is the entry's level (0 for a top-level entry).
  /// Failures raise platform::CursorError, or CParserException for a
  /// template nested too deeply.
  static void ReadStandardMenuItem(CMenuItem& record, platform::ByteCursor& cursor, int depth);
  static void ReadExtendedMenuItem(CMenuItem& record, platform::ByteCursor& cursor, int depth);

  /// The start tag of an entry with command identifier `id`: with an id
  /// attribute when the id is above 0 and not 65535, else "<item>".
  static std::shared_ptr<markup::CTagLabelPiece> ItemStartTag(std::int64_t id);
};

}  // namespace model
