// How a dialog control appears in the markup: its kind (the element name),
// taken from its class and style, and the attribute texts of its start tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

/// Kind names, which are the element names of the controls.
inline constexpr std::string_view kKindGroupBox = "groupbox";
inline constexpr std::string_view kKindCheckBox = "checkbox";
inline constexpr std::string_view kKindRadioButton = "radiobutton";
inline constexpr std::string_view kKindButton = "button";
inline constexpr std::string_view kKindEdit = "edit";
inline constexpr std::string_view kKindLabel = "label";
inline constexpr std::string_view kKindListBox = "listbox";
inline constexpr std::string_view kKindComboBox = "combobox";
/// Controls of this kind (scroll bars, classes given by name) make no markup.
inline constexpr std::string_view kKindUnknown = "unknown";

/// The kind of a control of class `classOrdinal` (0 for a class name) and
/// `style`. Button styles are told by bit tests only: (style & 7) == 7 is a
/// group box, else bit 0x2 a check box, else bit 0x8 a radio button.
std::string_view ClassifyControl(std::uint16_t classOrdinal, std::uint32_t style);

/// ‹ style="ES_PASSWORD ES_NUMBER"›: the names of the kind's style bits that
/// `style` sets, in table order; empty when none is set.
std::string StyleAttribute(std::uint16_t classOrdinal, std::uint32_t style);

/// ‹ id="1"›, or empty for the id 0xFFFF (a control without id).
std::string IdAttribute(std::uint16_t id);

/// A control's start tag while it is made: its parts are all ASCII, many
/// and short, and go into a buffer on the stack, from which the tag becomes
/// one string of its full length. The longest tag there can be (the longest
/// kind, every style name of a kind, the widest numbers) is far shorter
/// than the buffer.
class ControlTagText {
 public:
  void Append(char unit) {
    Reserve(1);
    units_[size_++] = static_cast<char16_t>(static_cast<unsigned char>(unit));
  }
  void Append(std::string_view ascii) {
    Reserve(ascii.size());
    for (char unit : ascii) units_[size_++] = static_cast<char16_t>(static_cast<unsigned char>(unit));
  }
  /// The decimal digits of `value`, with a "-" when it is negative.
  void AppendNumber(long value);

  std::size_t size() const { return size_; }
  std::u16string_view View() const { return {units_, size_}; }
  std::u16string Take() const { return std::u16string(units_, size_); }

 private:
  static constexpr std::size_t kCapacity = 256;
  void Reserve(std::size_t more) const {
    if (more > kCapacity - size_) Overflow();
  }
  [[noreturn]] static void Overflow();
  char16_t units_[kCapacity];
  std::size_t size_ = 0;
};

/// The same two texts appended to a tag being made.
void AppendStyleAttribute(ControlTagText& tag, std::uint16_t classOrdinal, std::uint32_t style);
void AppendIdAttribute(ControlTagText& tag, std::uint16_t id);

}  // namespace model
