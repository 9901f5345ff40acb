// Decodes a dialog template (resource type 5) from its binary data into the
// header and control records. Both forms are little-endian:
//
// Standard header: style (32), extended style (32), control count (16),
//   x, y, width, height (16 each), menu (name-or-ordinal), window class
//   (name-or-ordinal), title (zero-terminated UTF-16, one zero word when
//   empty), and with DS_SETFONT: point size (16), typeface (zero-terminated).
// Extended header: 0x0001 0xFFFF (version, signature), help id (32),
//   extended style (32), style (32), then as the standard header, with
//   weight (16), italic (8) and character set (8) after the point size.
// A name-or-ordinal field of the header: 0 = empty (one word), 0xFFFF and
//   an ordinal word, or a zero-terminated UTF-16 name.
// Standard control: style (32), extended style (32), x, y, width, height,
//   id (16 each), class, title, creation-data byte count (16) and the data.
// Extended control: help id (32), extended style (32), style (32), x, y,
//   width, height (16 each), id (32, low word first), class, title, count
//   and creation data.
// Class and title of a control: 0xFFFF and an ordinal, or a zero-terminated
//   string (a first word 0 is an empty string).
// The first control and every further one start at a 4-byte boundary.
#pragma once

#include <cstdint>
#include <span>

#include "model/dialogs/DialogTemplate.h"
#include "platform/ByteCursor.h"

namespace model {

class CDialogTemplateReader {
 public:
  /// Reads from the start of `data`, which must outlive the reader.
  explicit CDialogTemplateReader(std::span<const std::uint8_t> data);

  /// Reads the header and leaves the cursor at the first control entry.
  /// A field that runs past the end throws platform::CursorError.
  DialogTemplateHeader ReadTemplateHeader();
  /// Reads the next control entry (in the form of the header read before)
  /// and advances to the next one; throws platform::CursorError likewise.
  DialogControl ReadControlEntry();

  bool Extended() const { return extended_; }
  std::uint64_t Offset() const { return cursor_.offset(); }

 private:
  void ReadHeaderNameOrOrdinal(std::optional<std::u16string>& name, std::uint16_t& ordinal, std::string_view field);
  void ReadControlNameOrOrdinal(std::optional<std::u16string>& name, std::uint16_t& ordinal, std::string_view field);

  platform::ByteCursor cursor_;
  bool extended_ = false;
};

}  // namespace model
