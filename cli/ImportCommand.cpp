// `quorvane import FILE DOC [-o DOC] [--fuzzy]`: the translations of an XLIFF
// or PO file put in the targets of the document's segments, found by their
// identifiers. Nothing is written unless the whole file could be taken.

#include <cstdio>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/ExchangeFiles.h"
#include "exchange/CExchangeError.h"
#include "exchange/PoFile.h"
#include "exchange/Xliff.h"
#include "host/document/CDocumentError.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace cli {

// Loads the document, collects the translations in a CTranslationImport, applies them and saves.
// The readers and Apply run before SaveDocument, so an exception from any of them leaves the
// output untouched.
int RunImport(const std::vector<std::string>& arguments) {
  std::string file, documentPath, output;
  bool fuzzy = false;
  const CommandLine line = ParseCommandLine("import", arguments, {{"output", 'o', true}, {"fuzzy"}});
  for (const auto& [name, value] : line.options) {
    if (name == "output")
      output = value;
    else
      fuzzy = true;
  }
  if (line.operands.size() > 2) throw UsageError("import: give one FILE and one DOC");
  // A single operand passes the check above but leaves both names empty, so "import a.po" ends in
  // the usage error below.
  if (line.operands.size() == 2) {
    file = line.operands[0];
    documentPath = line.operands[1];
  }
  if (documentPath.empty()) throw UsageError("import: FILE and DOC are needed");
  // Without -o the document is saved over itself.
  if (output.empty()) output = documentPath;
  const ExchangeFormat format = ExchangeFormatOf("import", file);

  try {
    host::CBilingualDocument document = host::LoadDocument(documentPath);
    const auto bytes = platform::ReadWholeFile(file);
    if (!bytes) {
      std::fprintf(stderr, "quorvane: %s: cannot read the file: %s", file.c_str(),
                   platform::SystemMessage(platform::GetLastError()).value_or("unknown error\n").c_str());
      return kExitFailure;
    }
    // A view into bytes without a copy, so bytes must live as long as the readers use the text.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    exchange::CTranslationImport import(document, file);
    exchange::PoReadCounts counts;
    // Only ReadPo gets the fuzzy flag and sets counts, so --fuzzy changes nothing for XLIFF. A
    // .pot file is read as a .po file is.
    if (format == ExchangeFormat::kXliff)
      exchange::ReadXliff(text, file, import);
    else
      counts = exchange::ReadPo(text, file, fuzzy, import);
    const std::size_t filled = import.Apply();
    // The document is saved even when no target was filled.
    host::SaveDocument(document, output);
    std::fprintf(stderr, "%zu targets filled", filled);
    if (counts.fuzzySkipped > 0) std::fprintf(stderr, "; %zu fuzzy entries left out (--fuzzy takes them)", counts.fuzzySkipped);
    std::fprintf(stderr, "\n");
    // Units without a match are only listed on standard error; the exit status is still success.
    if (!import.NotFound().empty()) {
      std::fprintf(stderr, "%zu units not in the document:\n", import.NotFound().size());
      for (const std::string& id : import.NotFound()) std::fprintf(stderr, "  %s\n", id.c_str());
    }
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  } catch (const exchange::CExchangeError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cli
