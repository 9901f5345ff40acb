// Control kinds and the attribute texts of control start tags.
#include "model/dialogs/DialogControlKinds.h"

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

std::string StyleAttribute(std::uint16_t classOrdinal, std::uint32_t style) {
  std::string names;
  for (const StyleName& entry : kStyleNames) {
    if (entry.classOrdinal != classOrdinal || (style & entry.bit) == 0) continue;
    if (!names.empty()) names += ' ';
    names += entry.name;
  }
  if (names.empty()) return {};
  return " style=\"" + names + "\"";
}

std::string IdAttribute(std::uint16_t id) {
  if (id == kNoControlId) return {};
  return " id=\"" + std::to_string(id) + "\"";
}

}  // namespace model
