#include "cli/ExchangeFiles.h"

#include <cstdlib>
#include <filesystem>

#include "cli/Command.h"

namespace cli {

ExchangeFormat ExchangeFormatOf(const std::string& command, const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".xlf" || extension == ".xliff") return ExchangeFormat::kXliff;
  if (extension == ".po") return ExchangeFormat::kPo;
  if (extension == ".pot") return ExchangeFormat::kPot;
  throw UsageError(command + ": " + path + ": the file must end in .xlf, .xliff, .po or .pot");
}

std::uint16_t ParseLanguageOption(const std::string& command, const std::string& option, const std::string& text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || value == 0 || value > 0xFFFF)
    throw UsageError(command + ": " + option +
                     " wants a language identifier in decimal or 0x hex (e.g. 1031 or 0x407), not '" + text + "'");
  return static_cast<std::uint16_t>(value);
}

}  // namespace cli
