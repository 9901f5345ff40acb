/*
 * Turns language options into 16-bit identifiers and settles which language of a binary a
 * conversion takes. ChooseSourceLanguage has the binary's resources counted per language, sets the
 * neutral ones aside, and then checks the requested language against the rest or picks the single
 * one left. Bad option text ends in a UsageError, while a choice the binary cannot meet or leaves
 * open ends in a JobError.
 */
#include "cli/SourceLanguage.h"

#include <cstdlib>
#include <map>

#include "cli/Command.h"
#include "image/CResourceParserImpl.h"
#include "platform/CodePages.h"
#include "platform/LocaleTable.h"

namespace cli {

namespace {

constexpr std::uint16_t kNeutralLanguage = 0;

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}


// The translatable resources of `binary` counted by language; nothing when
// it cannot be opened as a binary.
std::optional<std::map<std::uint16_t, std::size_t>> CountLanguages(const std::string& binary) {
  image::CResourceParserImpl reader;
  try {
    // A status other than 0 and an exception mean the same to the caller: no counts at all, as
    // opposed to the empty map of a binary that opened but has nothing to count.
    if (reader.InitialiseParserSettings(platform::CodePages::FromAnsi(binary)) != 0) return std::nullopt;
    reader.EnumerateResources();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::map<std::uint16_t, std::size_t> counts;
  for (const auto& resource : reader.Resources()) ++counts[resource->language];
  return counts;
}

std::string ListLanguages(const std::map<std::uint16_t, std::size_t>& counts) {
  std::string list;
  for (const auto& [language, count] : counts) {
    if (!list.empty()) list += ", ";
    list += DescribeLanguage(language) + ": " + std::to_string(count) + (count == 1 ? " resource" : " resources");
  }
  return list;
}

}  // namespace

std::string DescribeLanguage(std::uint16_t language) {
  if (language == kNeutralLanguage) return "0 (neutral)";
  std::string text = std::to_string(language) + " (" + Hex4(language);
  // An identifier the table lacks, or one with an empty name, is shown by number and hex alone.
  if (std::optional<platform::LocaleInfo> locale = platform::LocaleTable::Find(language); locale && *locale->name)
    text += std::string(", ") + locale->name;
  return text + ")";
}

std::uint16_t ParseLanguageOption(const std::string& command, const std::string& option, const std::string& text) {
  char* end = nullptr;
  // Base 0 lets strtoul read both 1031 and 0x407 as 1031, and end must reach the terminator, so
  // 1031x is refused. The upper bound keeps the cast from wrapping: 66567 would otherwise become
  // 1031.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || value == 0 || value > 0xFFFF)
    throw UsageError(command + ": " + option +
                     " wants a language identifier in decimal or 0x hex (e.g. 1031 or 0x407), not '" + text + "'");
  return static_cast<std::uint16_t>(value);
}

std::uint16_t ParseTargetLanguageOption(const std::string& command, const std::string& option,
                                        const std::string& text) {
  // Resources written under an identifier no locale has would carry no code page.
  const std::uint16_t language = ParseLanguageOption(command, option, text);
  if (!platform::LocaleTable::Find(language))
    throw UsageError(command + ": " + option + " " + text + ": no language has the identifier " +
                     std::to_string(language) + " (" + Hex4(language) + ") in the locale table");
  return language;
}

std::optional<std::uint16_t> ChooseSourceLanguage(const std::string& binary, std::optional<std::uint16_t> requested) {
  const std::optional<std::map<std::uint16_t, std::size_t>> counts = CountLanguages(binary);
  if (!counts) return requested;
  // counts keeps the neutral entry for the messages; the copy without it decides.
  std::map<std::uint16_t, std::size_t> languages = *counts;
  languages.erase(kNeutralLanguage);
  if (requested) {
    if (languages.count(*requested) == 0)
      throw JobError(binary + " holds no resource under the language " + DescribeLanguage(*requested) +
                     (counts->empty() ? std::string("") : "; its languages: " + ListLanguages(*counts)));
    return requested;
  }
  // With 3 neutral resources and 5 under 1031 the answer is 1031; with some under 1033 as well,
  // two languages remain and the user has to choose.
  if (languages.empty()) return std::nullopt;
  if (languages.size() == 1) return languages.begin()->first;
  throw JobError(binary + " holds its resources in " + std::to_string(languages.size()) +
                 " languages besides neutral: " + ListLanguages(*counts) +
                 "; choose one with --source-language LCID (the resources under the neutral language go with it)");
}

}  // namespace cli
