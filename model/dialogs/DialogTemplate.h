// The records of a dialog template as the template reader produces them and
// the rebuild consumes them: the template header and one entry per control.
// Every field is kept, text or not, so that a rebuilt template carries the
// source's values wherever no translation replaces them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace model {

/// Window and dialog style bits the dialog code tests.
inline constexpr std::uint32_t kDsSetFont = 0x00000040;  // the header carries a font block
inline constexpr std::uint32_t kWsVisible = 0x10000000;

/// The first 32-bit value of a template in the extended form: version 1 and
/// the signature 0xFFFF.
inline constexpr std::uint32_t kExtendedTemplateSignature = 0xFFFF0001;

/// The first word of a name-or-ordinal field that announces an ordinal.
inline constexpr std::uint16_t kOrdinalMarker = 0xFFFF;

/// The predefined window classes, as the class field of a control names them.
enum ControlClassOrdinal : std::uint16_t {
  kClassButton = 0x0080,
  kClassEdit = 0x0081,
  kClassStatic = 0x0082,
  kClassListBox = 0x0083,
  kClassScrollBar = 0x0084,
  kClassComboBox = 0x0085,
};

/// The header of one template, in either form.
struct DialogTemplateHeader {
  bool extended = false;
  std::uint32_t helpId = 0;  // extended form only
  std::uint32_t style = 0;
  std::uint32_t extendedStyle = 0;
  std::uint16_t controlCount = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::optional<std::u16string> menuName;   // the menu field holds a name
  std::uint16_t menuOrdinal = 0;            // 0 when the dialog has no menu
  std::optional<std::u16string> className;  // the window class field holds a name
  std::uint16_t classOrdinal = 0;           // 0 when there is none
  std::optional<std::u16string> title;      // none when the title field is empty
  // The font block, present only with DS_SETFONT; weight, italic and
  // character set only in the extended form.
  std::uint16_t pointSize = 0;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t charSet = 0;
  std::u16string typeface;

  bool HasFont() const { return (style & kDsSetFont) != 0; }
};

/// One control entry of a template, in either form.
struct DialogControl {
  std::uint32_t helpId = 0;  // extended form only
  std::uint32_t style = 0;
  std::uint32_t extendedStyle = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::uint16_t id = 0;                     // the low word in the extended form
  std::uint16_t idHigh = 0;                 // extended form only
  std::optional<std::u16string> className;  // the class field holds a name
  std::uint16_t classOrdinal = 0;           // 0 when the class is a name
  std::optional<std::u16string> title;      // the title field holds text, possibly empty
  std::uint16_t titleOrdinal = 0;           // the title field holds an ordinal (an icon, say)
  std::vector<std::uint8_t> creationData;   // as read; empty for a count of 0
  std::uint16_t templateIndex = 0;          // 0 for the first control of the template
};

}  // namespace model
