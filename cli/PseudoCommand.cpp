// `quorvane pseudo DOC -o DOC [--expand PERCENT] [--language LCID]`: the
// document with every target pseudo-localised, under the pseudo-locale.

#include <cstdio>
#include <cstdlib>

#include "cli/Command.h"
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

int RunPseudo(const std::vector<std::string>& arguments) {
  std::string documentPath, output;
  int expand = kDefaultExpand;
  std::uint16_t language = kPseudoLanguage;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError("pseudo: " + a + " needs a value");
      return arguments[++i];
    };
    if (a == "-o" || a == "--output") {
      output = value();
    } else if (a == "--expand") {
      const std::string& v = value();
      char* end = nullptr;
      const long percent = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || percent < 0 || percent > 1000)
        throw UsageError("pseudo: --expand wants a percentage from 0 to 1000, not '" + v + "'");
      expand = static_cast<int>(percent);
    } else if (a == "--language") {
      language = ParseTargetLanguageOption("pseudo", a, value());
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("pseudo: unknown option " + a);
    } else if (documentPath.empty()) {
      documentPath = a;
    } else {
      throw UsageError("pseudo: only one DOC may be given");
    }
  }
  if (documentPath.empty()) throw UsageError("pseudo: DOC is missing");
  if (output.empty()) throw UsageError("pseudo: -o DOC is missing");
  try {
    host::CBilingualDocument document = host::LoadDocument(documentPath);
    exchange::PseudoLocalize(document, expand);
    document.targetLanguage = language;
    host::SaveDocument(document, output);
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cli
