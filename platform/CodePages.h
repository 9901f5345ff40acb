// Code-page conversion in the manner of MultiByteToWideChar and
// WideCharToMultiByte (flags 0): the bridge between the narrow texts of
// resources, paths and trace lines and the wide texts of the markup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Conversions between narrow text in a Windows code page and UTF-16.
class CodePages {
 public:
  static constexpr std::uint32_t kAnsi = 0;        ///< CP_ACP: the process ANSI code page
  static constexpr std::uint32_t kOem = 1;         ///< CP_OEMCP: the process OEM code page
  static constexpr std::uint32_t kThreadAnsi = 3;  ///< CP_THREAD_ACP: same as kAnsi here
  static constexpr std::uint32_t kUtf16Le = 1200;
  static constexpr std::uint32_t kUtf16Be = 1201;
  static constexpr std::uint32_t kUtf8 = 65001;

  /// Environment variable that sets the process ANSI code page (decimal).
  static constexpr const char* kAnsiCodePageVariable = "QUORVANE_ACP";
  static constexpr std::uint32_t kDefaultAnsiCodePage = kUtf8;
  static constexpr std::uint32_t kDefaultOemCodePage = 437;

  /// The process (and thread) ANSI code page: QUORVANE_ACP when it names a
  /// narrow code page we convert, otherwise UTF-8. Read once per process.
  static std::uint32_t ProcessAnsiCodePage();
  /// The process OEM code page.
  static std::uint32_t ProcessOemCodePage();
  /// The code page a QUORVANE_ACP value selects; nothing when the value is
  /// absent, not plain decimal, or not a narrow code page we convert.
  static std::optional<std::uint32_t> ParseAnsiCodePageSetting(const char* value);

  /// True for a code page we convert. Like IsValidCodePage, the aliases
  /// kAnsi, kOem and kThreadAnsi are not code pages themselves.
  static bool IsValidCodePage(std::uint32_t codePage);

  /// Narrow to wide. Bytes the code page does not define, invalid UTF-8
  /// and a lead byte without its trail byte become U+FFFD; undefined bytes
  /// 0x80-0x9F of the Windows 125x and 874 code pages become U+0080-U+009F,
  /// as on Windows, so that they survive a round trip. `precomposed`
  /// (MB_PRECOMPOSED, the usual choice) is accepted for the callers' sake:
  /// the converters already yield precomposed characters where the code
  /// page's decoder composes (1258), and nothing else is composed or split.
  /// Nothing, with the last error set to ERROR_INVALID_PARAMETER, for a
  /// code page we do not convert.
  static std::optional<std::u16string> ToWide(std::uint32_t codePage, std::string_view narrow, bool precomposed = true);

  /// Wide to narrow. A character the code page lacks becomes its default
  /// character '?' (no best-fit mapping); in UTF-8 a lone surrogate becomes
  /// U+FFFD. `usedDefaultChar`, when given, tells whether any replacement
  /// was made. Nothing, with the last error set to
  /// ERROR_INVALID_PARAMETER, for a code page we do not convert.
  static std::optional<std::string> ToNarrow(std::uint32_t codePage, std::u16string_view wide,
                                             bool* usedDefaultChar = nullptr);

  /// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD (not WTF-8), so the
  /// result is always valid UTF-8.
  static std::string ToUtf8(std::u16string_view wide);
  /// UTF-8 to UTF-16, lossless for valid input; invalid sequences become
  /// U+FFFD, one per maximal ill-formed subsequence.
  static std::u16string FromUtf8(std::string_view narrow);

  /// Wide to narrow in the process ANSI code page (narrow paths, trace
  /// lines, messages).
  static std::string ToAnsi(std::u16string_view wide);
  /// Narrow in the process ANSI code page to wide.
  static std::u16string FromAnsi(std::string_view narrow);
};

}  // namespace platform
