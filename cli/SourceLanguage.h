// Languages on the command line: parsing a language identifier, and
// choosing which of a binary's languages a conversion takes. A binary that
// carries its texts in several languages is converted one language at a
// time; resources under the neutral language go with every choice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

/// The language identifier `text` (decimal or 0x hex) given to `option` of
/// `command`; a UsageError when it is none. Any identifier a binary's
/// resources may stand under.
std::uint16_t ParseLanguageOption(const std::string& command, const std::string& option, const std::string& text);
/// The same for a language to write resources under: a UsageError also
/// when the locale table does not know it.
std::uint16_t ParseTargetLanguageOption(const std::string& command, const std::string& option,
                                        const std::string& text);

/// A language for the user: "1031 (0x0407, de-DE)", "0 (neutral)".
std::string DescribeLanguage(std::uint16_t language);

/// The source language to convert `binary` in: `requested` when given (a
/// JobError when the binary holds no resource under it), else the one
/// language its translatable resources stand in besides neutral; nothing
/// when they stand only under neutral. A JobError listing the languages and
/// naming --source-language when they stand in several. A binary that
/// cannot be opened answers `requested`: the conversion reports it.
std::optional<std::uint16_t> ChooseSourceLanguage(const std::string& binary, std::optional<std::uint16_t> requested);

}  // namespace cli
