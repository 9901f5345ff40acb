// `quorvane update OLD-DOC NEW-BINARY [-o DOC] [--source-language LCID]`: the
// document of a binary's new version, extracted as `extract` does, with the
// targets of the old version's document carried over. The counts of what
// was taken, and how, go to standard error. The document is saved
// atomically: on any failure DOC stays as it was.

#include <cstdio>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/ParserRun.h"
#include "cli/RunLog.h"
#include "cli/SourceLanguage.h"
#include "exchange/CTranslationCarrier.h"
#include "host/document/CDocumentError.h"
#include "host/document/CDocumentRecorder.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "platform/CodePages.h"

namespace cli {

namespace {

void PrintReport(const std::string& document, const exchange::CarryReport& report) {
  std::fprintf(stderr, "%s:\n  %zu targets taken unchanged\n", document.c_str(), report.unchanged);
  std::fprintf(stderr, "  %zu taken from another identifier with the same source text:\n", report.moved.size());
  // A moved pair holds the old identifier first and the new one second, and is printed the other
  // way round, as new (was old).
  for (const auto& [from, to] : report.moved) std::fprintf(stderr, "    %s (was %s)\n", to.c_str(), from.c_str());
  std::fprintf(stderr, "  %zu taken with a changed source text, marked for review\n", report.review);
  std::fprintf(stderr, "  %zu untranslated\n", report.untranslated);
  if (report.left.empty()) return;
  std::fprintf(stderr, "  %zu old targets have no place in the new version:\n", report.left.size());
  for (const std::string& id : report.left) std::fprintf(stderr, "    %s\n", id.c_str());
}

}  // namespace

int RunUpdate(const std::vector<std::string>& arguments) {
  std::string oldDocument, binary, document;
  std::optional<std::uint16_t> requestedLanguage;
  const CommandLine line =
      ParseCommandLine("update", arguments, {{"output", 'o', true}, {"source-language", 0, true}});
  for (const auto& [name, value] : line.options) {
    if (name == "output")
      document = value;
    else
      requestedLanguage = ParseLanguageOption("update", "--" + name, value);
  }
  if (line.operands.size() > 2) throw UsageError("update: give one OLD-DOC and one NEW-BINARY");
  if (line.operands.size() == 2) {
    oldDocument = line.operands[0];
    binary = line.operands[1];
  }
  // Fewer than two operands leave binary empty, so this one test covers none, one and an empty
  // NEW-BINARY.
  if (binary.empty()) throw UsageError("update: OLD-DOC and NEW-BINARY are needed");
  // The suffix is appended, not swapped: app.exe gives app.exe.vqd.
  if (document.empty()) document = binary + ".vqd";

  // Has to exist before the parser runs, because its constructor notes the log's size and
  // PrintEntries starts from there.
  RunLog runLog;
  try {
    // The old document is loaded before the binary is extracted, so an unreadable one ends the
    // command before that work is done.
    const host::CBilingualDocument old = host::LoadDocument(oldDocument);
    RefuseNonBinary(binary);
    const std::optional<std::uint16_t> language = ChooseSourceLanguage(binary, requestedLanguage);
    frame::ComPtr<host::CDocumentRecorder> recorder = frame::MakeObject<host::CDocumentRecorder>();
    // An empty language, as when all resources are neutral, reaches the parser as kEveryLanguage,
    // while the document's sourceLanguage below stays empty.
    const ParserRunResult result = RunParser(binary, recorder.Get(), true, language.value_or(frame::kEveryLanguage));
    if (frame::Failed(result.status)) {
      std::fprintf(stderr, "quorvane: %s: %s\n", binary.c_str(), result.error.c_str());
      runLog.PrintEntries(stderr, binary);
      return kExitFailure;
    }
    host::CBilingualDocument updated = recorder->TakeDocument();
    updated.sourcePath = platform::CodePages::FromAnsi(AbsolutePath(binary));
    updated.sourceLanguage = language;
    // The targets carried over are in the old document's target language, so the new document
    // takes that over too.
    updated.targetLanguage = old.targetLanguage;
    // Carry works on updated in place and returns the counts, so it must run before SaveDocument.
    const exchange::CarryReport report = exchange::CTranslationCarrier(old).Carry(updated);
    host::SaveDocument(updated, document);
    // Printed last, so the report appears only for a document that was saved.
    PrintReport(document, report);
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cli
