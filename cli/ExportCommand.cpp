// `quorvane export DOC -o FILE [--xliff 1.2|2.0] [--source-language LCID]
// [--language LCID]`: the document's segments as an XLIFF or PO file for
// translation tools. The format follows FILE's extension.

#include <cstdio>
#include <filesystem>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/ExchangeFiles.h"
#include "cli/SourceLanguage.h"
#include "exchange/CExchangeError.h"
#include "exchange/PoFile.h"
#include "exchange/Xliff.h"
#include "host/document/CDocumentError.h"
#include "host/document/DocumentReader.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/LocaleTable.h"

namespace cli {

namespace {

// The source language when the command line names none: the language the
// binaries to translate are usually written in.
constexpr std::uint16_t kDefaultSourceLanguage = 0x0409;

// Returns the locale table's name for langid. A missing row and a row with an empty name are both
// refused, so the exchange file's header never gets an empty tag from here. The message shows the
// number with four hex digits, as in 0x0409.
std::string LanguageTag(const std::string& option, std::uint16_t langid) {
  const auto locale = platform::LocaleTable::Find(langid);
  if (!locale || !*locale->name) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", langid);
    throw UsageError(std::string("export: ") + option + " " + hex + " is no language the locale table knows");
  }
  return locale->name;
}

}  // namespace

// Checks the command line first, then loads the document, builds the whole output text in memory
// and writes it in one step. Document and exchange errors end in kExitFailure here; a UsageError,
// which LanguageTag can still throw inside the try block, matches neither catch and goes on to the
// caller.
int RunExport(const std::vector<std::string>& arguments) {
  std::string documentPath, output;
  exchange::XliffVersion version = exchange::XliffVersion::k20;
  std::uint16_t sourceLanguage = kDefaultSourceLanguage;
  std::optional<std::uint16_t> targetLanguage;
  const CommandLine line = ParseCommandLine(
      "export", arguments, {{"output", 'o', true}, {"xliff", 0, true}, {"source-language", 0, true}, {"language", 0, true}});
  for (const auto& [name, v] : line.options) {
    if (name == "output") {
      output = v;
    } else if (name == "xliff") {
      if (v == "2.0" || v == "2")
        version = exchange::XliffVersion::k20;
      else if (v == "1.2")
        version = exchange::XliffVersion::k12;
      else
        throw UsageError("export: --xliff wants 1.2 or 2.0, not '" + v + "'");
    } else if (name == "source-language") {
      sourceLanguage = ParseLanguageOption("export", "--" + name, v);
    } else {
      targetLanguage = ParseTargetLanguageOption("export", "--" + name, v);
    }
  }
  documentPath = line.SingleOperand("export", "DOC");
  if (documentPath.empty()) throw UsageError("export: DOC is missing");
  if (output.empty()) throw UsageError("export: -o FILE is missing");
  // Settled before the document is loaded, so a wrong extension fails without that work.
  const ExchangeFormat format = ExchangeFormatOf("export", output);

  try {
    const host::CBilingualDocument document = host::LoadDocument(documentPath);
    exchange::ExchangeHeader header;
    // Only the last part of the source path goes into the header, not its directories.
    header.original = std::filesystem::path(platform::CodePages::ToUtf8(document.sourcePath)).filename().string();
    header.sourceLanguage = LanguageTag("--source-language", sourceLanguage);
    // --language wins over the document's own target language. With neither, header.targetLanguage
    // keeps its default.
    if (!targetLanguage && document.targetLanguage) targetLanguage = static_cast<std::uint16_t>(*document.targetLanguage);
    if (targetLanguage) header.targetLanguage = LanguageTag("--language", *targetLanguage);
    // The version reaches only the XLIFF writer, so --xliff is checked but has no effect on .po
    // and .pot output. Those two share WritePo, whose last argument is true for .pot.
    const std::string text = format == ExchangeFormat::kXliff
                                 ? exchange::WriteXliff(document, version, header)
                                 : exchange::WritePo(document, header, format == ExchangeFormat::kPot);
    // The text is complete by now, so an exception from a writer above leaves an existing output
    // file as it was. The format string has no newline of its own because the message brings one,
    // as the fallback text does.
    if (!platform::WriteFileAtomically(output, std::vector<std::uint8_t>(text.begin(), text.end()))) {
      std::fprintf(stderr, "quorvane: %s: cannot write the file: %s", output.c_str(),
                   platform::SystemMessage(platform::GetLastError()).value_or("unknown error\n").c_str());
      return kExitFailure;
    }
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  } catch (const exchange::CExchangeError& e) {
    // The document's path is put in front here, while a CDocumentError is printed just as its text
    // stands.
    std::fprintf(stderr, "quorvane: %s: %s\n", documentPath.c_str(), e.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cli
