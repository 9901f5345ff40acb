// What the exchange commands share: the format a file name asks for.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

enum class ExchangeFormat { kXliff, kPo, kPot };

/// The format of `path` by its extension (.xlf, .xliff, .po, .pot);
/// UsageError for any other, naming `command`.
ExchangeFormat ExchangeFormatOf(const std::string& command, const std::string& path);

}  // namespace cli
