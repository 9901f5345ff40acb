// Locale facts the resource parser needs for a resource's language: the
// locale name and its default ANSI and OEM code pages, as the system's
// locale information reports them. The code page decides how the narrow
// texts of a resource (dialog init items, identifiers) become wide text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// One locale as the system knows it.
struct LocaleInfo {
  std::uint16_t langid = 0;
  const char* name = "";  ///< e.g. "en-US"; empty for the invariant locale
  /// Default ANSI code page; 0 for the Unicode-only locales (Hindi,
  /// Armenian, Georgian, ...), which then report 1 as their OEM code page.
  /// Neither 0 nor 1 names a real code page: as a conversion code page
  /// they mean "the process ANSI / OEM code page".
  std::uint32_t ansiCodePage = 0;
  std::uint32_t oemCodePage = 0;
};

/// Static table of the language identifiers (LANGID) the system has locale
/// data for, specific (e.g. 0x0409) and neutral (e.g. 0x0009).
class LocaleTable {
 public:
  /// The process default locale, which the user/system default identifiers
  /// (0x0400, 0x0800) and LANG_NEUTRAL (0x0000) stand for.
  static constexpr std::uint16_t kProcessDefaultLangId = 0x0409;

  /// The locale of a language identifier; nothing when the system has no
  /// locale data for it. The default identifiers resolve to the process
  /// default locale, whose langid the result carries.
  static std::optional<LocaleInfo> Find(std::uint16_t langid);

  /// The default ANSI code page as LOCALE_IDEFAULTANSICODEPAGE gives it:
  /// decimal text, "0" for the Unicode-only locales.
  static std::optional<std::string> DefaultAnsiCodePageText(std::uint16_t langid);
  /// The default OEM code page as LOCALE_IDEFAULTCODEPAGE gives it:
  /// decimal text, "1" for the Unicode-only locales.
  static std::optional<std::string> DefaultOemCodePageText(std::uint16_t langid);
};

}  // namespace platform
