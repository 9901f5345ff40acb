#include "image/LanguageText.h"

#include <charconv>
#include <optional>

#include "frame/ErrorReporting.h"
#include "platform/CodePages.h"
#include "platform/LastError.h"
#include "platform/LocaleTable.h"

namespace image {

namespace {

// GetLocaleInfo's buffer for the code page texts holds six characters.
constexpr std::size_t kCodePageTextLength = 6;

std::uint32_t ParseCodePage(const std::string& text) {
  std::string_view digits(text.data(), std::min(text.size(), kCodePageTextLength));
  std::uint32_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// The code page conversions use for a language: its ANSI code page, or the
// process code page when the language has no usable one (0 asks for it).
std::uint32_t ConversionCodePage(std::uint16_t language) {
  std::uint32_t codePage = CodePageFromLanguage(language);
  return platform::CodePages::IsValidCodePage(codePage) ? codePage : 0;
}

}  // namespace

std::uint32_t CodePageFromLanguage(std::uint16_t language) {
  // Unicode-only locales report ANSI "0" and OEM "1" (the placeholder for
  // "the system's OEM code page"); neither names a code page of the language.
  auto usable = [](std::uint32_t codePage) { return codePage > 1; };
  if (std::optional<std::string> ansi = platform::LocaleTable::DefaultAnsiCodePageText(language))
    if (std::uint32_t codePage = ParseCodePage(*ansi); usable(codePage)) return codePage;
  if (std::optional<std::string> oem = platform::LocaleTable::DefaultOemCodePageText(language))
    if (std::uint32_t codePage = ParseCodePage(*oem); usable(codePage)) return codePage;
  return 0;
}

std::string ToNarrowForLanguage(std::uint16_t language, std::u16string_view text) {
  return platform::CodePages::ToNarrow(ConversionCodePage(language), text).value_or(std::string());
}

std::u16string ToWideForLanguage(std::uint16_t language, std::string_view text) {
  return platform::CodePages::ToWide(ConversionCodePage(language), text, /*precomposed=*/true)
      .value_or(std::u16string());
}

int ReportLastError() {
  const platform::DWORD code = platform::GetLastError();
  if (code == platform::kErrorSuccess) return 0;
  std::string message = platform::SystemMessage(code).value_or("Unknown error " + std::to_string(code));
  frame::ReportEvent(frame::kEventError, message);
  return 1;
}

}  // namespace image
