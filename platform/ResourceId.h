// Identifier of a resource type or name in a PE resource directory: a 16-bit
// number or a UTF-16 name. Used by the image reader's lookups and by every
// caller that names a resource.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// A resource type or name: a number, or a name that compares without regard
/// to case, as the system's resource lookup does.
class ResourceId {
 public:
  /// The number 0.
  ResourceId() = default;
  /// Implicit, so that a numeric type such as 5 reads naturally at call sites.
  ResourceId(std::uint16_t number) : number_(number) {}  // NOLINT(google-explicit-constructor)
  explicit ResourceId(std::u16string name) : name_(std::move(name)), isName_(true) {}

  /// A name given in UTF-8 (code points above U+FFFF become surrogate pairs;
  /// malformed sequences become U+FFFD).
  static ResourceId FromUtf8(std::string_view name);

  bool isNumber() const noexcept { return !isName_; }
  bool isName() const noexcept { return isName_; }
  /// The number; 0 for a name.
  std::uint16_t number() const noexcept { return number_; }
  /// The name; empty for a number.
  const std::u16string& name() const noexcept { return name_; }

  /// Decimal for a number, UTF-8 for a name ("5", "ABOUTBOX").
  std::string toString() const;

  /// Numbers compare by value, names case-insensitively; a number never
  /// equals a name.
  friend bool operator==(const ResourceId& a, const ResourceId& b) noexcept;

  /// The simple upper-case mapping of one UTF-16 code unit that name
  /// comparison uses: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and
  /// full-width Latin letters. Other units map to themselves.
  static char16_t UpperCase(char16_t unit) noexcept;

 private:
  std::u16string name_;
  std::uint16_t number_ = 0;
  bool isName_ = false;
};

}  // namespace platform
