// Dialog template decoding: the binary template into header and control
// records (the layout is described in the header file).
#include "model/dialogs/CDialogTemplateReader.h"

namespace model {

// Turns the bytes of one dialog template into a header record and control records, moving a single
// cursor forward field by field. ReadTemplateHeader must run first: it finds out which form the
// template has, keeps that in extended_, and ReadControlEntry relies on it for field order and for
// the width of the id. Each control call continues where the last read stopped, and the reader
// keeps no count, so controlCount from the header tells how many calls make sense.
CDialogTemplateReader::CDialogTemplateReader(std::span<const std::uint8_t> data) : cursor_(data) {}

void CDialogTemplateReader::ReadHeaderNameOrOrdinal(std::optional<std::u16string>& name, std::uint16_t& ordinal,
                                                    std::string_view field) {
  const std::uint64_t start = cursor_.offset();
  const std::uint16_t first = cursor_.read16(field);
  // Both outputs keep their defaults, so an empty field shows as no name and ordinal 0.
  if (first == 0) return;
  if (first == kOrdinalMarker) {
    ordinal = cursor_.read16(field);
    return;
  }
  // The word just read is already the name's first character, so step back to read it again as
  // part of the string.
  cursor_.seek(start);
  name = cursor_.readSz16(field);
}

void CDialogTemplateReader::ReadControlNameOrOrdinal(std::optional<std::u16string>& name, std::uint16_t& ordinal,
                                                     std::string_view field) {
  // Unlike the header's fields, a first word 0 here is an empty string.
  const std::uint64_t start = cursor_.offset();
  if (cursor_.read16(field) == kOrdinalMarker) {
    ordinal = cursor_.read16(field);
    return;
  }
  cursor_.seek(start);
  name = cursor_.readSz16(field);
}

DialogTemplateHeader CDialogTemplateReader::ReadTemplateHeader() {
  DialogTemplateHeader header;
  const std::uint32_t first = cursor_.read32("style");
  // In the standard form these four bytes are the style itself; the extended form's words 0x0001
  // and 0xFFFF read together, low word first, as 0xFFFF0001.
  if (first == kExtendedTemplateSignature) {
    extended_ = true;
    header.extended = true;
    header.helpId = cursor_.read32("help id");
    header.extendedStyle = cursor_.read32("extended style");
    header.style = cursor_.read32("style");
  } else {
    header.style = first;
    header.extendedStyle = cursor_.read32("extended style");
  }
  header.controlCount = cursor_.read16("control count");
  // Coordinates are signed: a stored 0xFFFF becomes -1, not 65535.
  header.x = static_cast<std::int16_t>(cursor_.read16("x"));
  header.y = static_cast<std::int16_t>(cursor_.read16("y"));
  header.width = static_cast<std::int16_t>(cursor_.read16("width"));
  header.height = static_cast<std::int16_t>(cursor_.read16("height"));
  ReadHeaderNameOrOrdinal(header.menuName, header.menuOrdinal, "menu");
  ReadHeaderNameOrOrdinal(header.className, header.classOrdinal, "window class");
  std::u16string title = cursor_.readSz16("title");
  if (!title.empty()) header.title = std::move(title);
  // Tests the style read above, so the style must be set by now; a wrong answer would shift every
  // later read.
  if (header.HasFont()) {
    header.pointSize = cursor_.read16("point size");
    if (extended_) {
      header.weight = cursor_.read16("font weight");
      header.italic = cursor_.read8("italic flag");
      header.charSet = cursor_.read8("character set");
    }
    header.typeface = cursor_.readSz16("typeface");
  }
  cursor_.align4();
  return header;
}

DialogControl CDialogTemplateReader::ReadControlEntry() {
  DialogControl control;
  if (extended_) {
    control.helpId = cursor_.read32("help id");
    control.extendedStyle = cursor_.read32("extended style");
    control.style = cursor_.read32("style");
  } else {
    control.style = cursor_.read32("style");
    control.extendedStyle = cursor_.read32("extended style");
  }
  control.x = static_cast<std::int16_t>(cursor_.read16("x"));
  control.y = static_cast<std::int16_t>(cursor_.read16("y"));
  control.width = static_cast<std::int16_t>(cursor_.read16("width"));
  control.height = static_cast<std::int16_t>(cursor_.read16("height"));
  control.id = cursor_.read16("id");
  if (extended_) control.idHigh = cursor_.read16("id high word");
  ReadControlNameOrOrdinal(control.className, control.classOrdinal, "class");
  ReadControlNameOrOrdinal(control.title, control.titleOrdinal, "title");
  const std::uint16_t count = cursor_.read16("creation data count");
  const std::span<const std::uint8_t> block = cursor_.readBytes(count, "creation data");
  // Copies the bytes, so the record does not depend on the template data; a count of 0 leaves it
  // empty.
  control.creationData.assign(block.begin(), block.end());
  cursor_.align4();
  return control;
}

}  // namespace model
