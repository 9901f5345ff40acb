// `quorvane pseudo DOC -o DOC [--expand PERCENT] [--language LCID]`: the
// document with every target pseudo-localised, under the pseudo-locale.

#include <cstdio>
#include <cstdlib>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/ExchangeFiles.h"
#include "cli/SourceLanguage.h"
#include "exchange/PseudoLocalizer.h"
#include "host/document/CDocumentError.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"

namespace cli {

namespace {

// The pseudo-locale Windows reserves for this ("qps-ploc").
constexpr std::uint16_t kPseudoLanguage = 0x0501;
constexpr int kDefaultExpand = 30;

}  // namespace

// Options and operands are checked before the document is loaded, so a usage mistake writes no
// output. The document is then changed in memory and saved; a CDocumentError on the way becomes a
// message and kExitFailure, while a UsageError passes to the caller.
int RunPseudo(const std::vector<std::string>& arguments) {
  std::string documentPath, output;
  int expand = kDefaultExpand;
  std::uint16_t language = kPseudoLanguage;
  const CommandLine line =
      ParseCommandLine("pseudo", arguments, {{"output", 'o', true}, {"expand", 0, true}, {"language", 0, true}});
  for (const auto& [name, v] : line.options) {
    if (name == "output") {
      output = v;
    } else if (name == "expand") {
      char* end = nullptr;
      const long percent = std::strtol(v.c_str(), &end, 10);
      // The whole text must be a number: '30%' stops strtol at the percent sign and is refused,
      // and empty text, which would read as 0, is refused separately. A number too large for long
      // comes back as LONG_MAX and fails the upper bound, so the cast below loses nothing.
      if (v.empty() || *end != '\0' || percent < 0 || percent > 1000)
        throw UsageError("pseudo: --expand wants a percentage from 0 to 1000, not '" + v + "'");
      expand = static_cast<int>(percent);
    } else {
      language = ParseTargetLanguageOption("pseudo", "--language", v);
    }
  }
  documentPath = line.SingleOperand("pseudo", "DOC");
  if (documentPath.empty()) throw UsageError("pseudo: DOC is missing");
  if (output.empty()) throw UsageError("pseudo: -o DOC is missing");
  try {
    host::CBilingualDocument document = host::LoadDocument(documentPath);
    exchange::PseudoLocalize(document, expand);
    // Replaces the target language the document named, so a merge without --language takes this
    // one.
    document.targetLanguage = language;
    host::SaveDocument(document, output);
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cli
