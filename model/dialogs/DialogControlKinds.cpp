// Control kinds and the attribute texts of control start tags.
#include "model/dialogs/DialogControlKinds.h"

#include <charconv>
#include <stdexcept>

#include "model/dialogs/DialogTemplate.h"

namespace model {

namespace {

// The button styles, tested as bits, as the resource compiler's BS_* values
// overlap: BS_GROUPBOX (7) also has the check-box bit 0x2 set.
constexpr std::uint32_t kButtonGroupBoxBits = 0x7;
constexpr std::uint32_t kButtonCheckBoxBit = 0x2;
constexpr std::uint32_t kButtonRadioBit = 0x8;

constexpr std::uint16_t kNoControlId = 0xFFFF;

struct StyleName {
  std::uint16_t classOrdinal;
  std::uint32_t bit;
  std::string_view name;
};

constexpr StyleName kStyleNames[] = {
    {kClassEdit, 0x0008, "ES_UPPERCASE"},      {kClassEdit, 0x0010, "ES_LOWERCASE"},
    {kClassEdit, 0x0020, "ES_PASSWORD"},       {kClassEdit, 0x2000, "ES_NUMBER"},
    {kClassStatic, 0x0080, "SS_NOPREFIX"},     {kClassComboBox, 0x2000, "CBS_UPPERCASE"},
    {kClassComboBox, 0x4000, "CBS_LOWERCASE"},
};

}  // namespace

std::string_view ClassifyControl(std::uint16_t classOrdinal, std::uint32_t style) {
  switch (classOrdinal) {
    case kClassButton:
      if ((style & kButtonGroupBoxBits) == kButtonGroupBoxBits) return kKindGroupBox;
      if (style & kButtonCheckBoxBit) return kKindCheckBox;
      if (style & kButtonRadioBit) return kKindRadioButton;
      return kKindButton;
    case kClassEdit: return kKindEdit;
    case kClassStatic: return kKindLabel;
    case kClassListBox: return kKindListBox;
    case kClassComboBox: return kKindComboBox;
    default: return kKindUnknown;
  }
}

namespace {

// Both widths of the attribute texts are made by the same code, so that the
// tags of the markup and the texts the tests name cannot drift apart.
void AppendAscii(std::string& out, std::string_view text) {
  out += text;
}
void AppendAscii(ControlTagText& out, std::string_view text) {
  out.Append(text);
}

template <class String>
void AppendStyleTo(String& out, std::uint16_t classOrdinal, std::uint32_t style) {
  bool any = false;
  for (const StyleName& entry : kStyleNames) {
    if (entry.classOrdinal != classOrdinal || (style & entry.bit) == 0) continue;
    AppendAscii(out, any ? " " : " style=\"");
    AppendAscii(out, entry.name);
    any = true;
  }
  if (any) AppendAscii(out, "\"");
}

template <class String>
void AppendIdTo(String& out, std::uint16_t id) {
  if (id == kNoControlId) return;
  char digits[8];
  const auto written = std::to_chars(digits, digits + sizeof digits, id);
  AppendAscii(out, " id=\"");
  AppendAscii(out, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  AppendAscii(out, "\"");
}

}  // namespace

std::string StyleAttribute(std::uint16_t classOrdinal, std::uint32_t style) {
  std::string text;
  AppendStyleTo(text, classOrdinal, style);
  return text;
}

std::string IdAttribute(std::uint16_t id) {
  std::string text;
  AppendIdTo(text, id);
  return text;
}

void ControlTagText::AppendNumber(long value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  Append(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

void ControlTagText::Overflow() {
  throw std::length_error("a control tag longer than its buffer");
}

void AppendStyleAttribute(ControlTagText& tag, std::uint16_t classOrdinal, std::uint32_t style) {
  AppendStyleTo(tag, classOrdinal, style);
}

void AppendIdAttribute(ControlTagText& tag, std::uint16_t id) {
  AppendIdTo(tag, id);
}

}  // namespace model
