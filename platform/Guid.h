// 128-bit class and interface identifiers, with the registry's text form
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
  friend constexpr auto operator<=>(const Guid&, const Guid&) = default;

  /// Upper-case registry form with braces.
  std::string ToString() const;
  /// Parses the braced form (case-insensitive); nothing when malformed.
  static std::optional<Guid> Parse(std::string_view text);
};

inline constexpr Guid kNullGuid{};

}  // namespace platform
