// What the exchange commands share: the format a file name asks for, and
// a language identifier given on the command line.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

enum class ExchangeFormat { kXliff, kPo, kPot };

/// The format of `path` by its extension (.xlf, .xliff, .po, .pot);
/// UsageError for any other, naming `command`.
ExchangeFormat ExchangeFormatOf(const std::string& command, const std::string& path);

/// A language identifier in decimal or 0x hex; UsageError naming `command`
/// and `option` otherwise.
std::uint16_t ParseLanguageOption(const std::string& command, const std::string& option, const std::string& text);

}  // namespace cli
