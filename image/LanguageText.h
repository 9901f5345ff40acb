// Code pages of resource languages and conversions of resource texts in a
// language's default ANSI code page; the last-error check that every image
// operation is followed by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace image {

/// The language's default ANSI code page; its OEM code page when it has no
/// ANSI one; 0 when the system knows neither.
std::uint32_t CodePageFromLanguage(std::uint16_t language);

/// `text` in the language's default ANSI code page (no best-fit fallback).
std::string ToNarrowForLanguage(std::uint16_t language, std::u16string_view text);

/// `text`, in the language's default ANSI code page, as UTF-16 with
/// precomposed characters.
std::u16string ToWideForLanguage(std::uint16_t language, std::string_view text);

/// When the thread's last error is set, writes its system message to the
/// event log as an error and returns 1; otherwise 0.
int ReportLastError();

}  // namespace image
