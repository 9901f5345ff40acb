/*
 * Chooses the exchange format from the file name's extension alone, so the file need not exist
 * yet.
 */
#include "cli/ExchangeFiles.h"

#include <filesystem>

#include "cli/Command.h"

namespace cli {

ExchangeFormat ExchangeFormatOf(const std::string& command, const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".xlf" || extension == ".xliff") return ExchangeFormat::kXliff;
  if (extension == ".po") return ExchangeFormat::kPo;
  if (extension == ".pot") return ExchangeFormat::kPot;
  throw UsageError(command + ": " + path + ": the file must end in .xlf, .xliff, .po or .pot");
}

}  // namespace cli
