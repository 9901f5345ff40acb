// `quorvane extract BINARY [-o DOC] [--source-language LCID]`: the markup of
// a binary (of one of its languages, when it carries several) saved as the
// host's bilingual document. The document is written atomically: on any
// failure no document (and no part of one) is left.

#include <cstdio>
#include <exception>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/ParserRun.h"
#include "cli/RunLog.h"
#include "cli/SourceLanguage.h"
#include "host/document/CDocumentError.h"
#include "host/document/CDocumentRecorder.h"
#include "host/document/DocumentWriter.h"
#include "platform/CodePages.h"

namespace cli {

int RunExtract(const std::vector<std::string>& arguments) {
  std::string binary, document;
  std::optional<std::uint16_t> requestedLanguage;
  const CommandLine line = ParseCommandLine("extract", arguments, {{"output", 'o', true}, {"source-language", 0, true}});
  for (const auto& [name, value] : line.options) {
    if (name == "output")
      document = value;
    else
      requestedLanguage = ParseLanguageOption("extract", "--" + name, value);
  }
  binary = line.SingleOperand("extract", "BINARY");
  if (binary.empty()) throw UsageError("extract: BINARY is missing");
  if (document.empty()) document = binary + ".vqd";

  RunLog runLog;
  try {
    RefuseNonBinary(binary);
    const std::optional<std::uint16_t> language = ChooseSourceLanguage(binary, requestedLanguage);
    // The document is written as the events arrive, into a temporary file
    // that takes the document's name only when the whole binary is done.
    // Not flushed to disk: the document is made again from its binary at
    // any time, and flushing tens of megabytes would cost more than the
    // whole extraction. The rename still makes it appear all at once.
    host::CDocumentFileWriter writer(document, platform::CodePages::FromAnsi(AbsolutePath(binary)), std::nullopt,
                                     platform::AtomicFile::Flush::No, language);
    // What the writer throws is kept for after the parser's run, which goes
    // on without writing: the parser's calls are no place for an exception.
    std::exception_ptr writeFailure;
    frame::ComPtr<host::CDocumentRecorder> recorder =
        frame::MakeObject<host::CDocumentRecorder>([&](host::DocumentEvent&& event) {
          if (writeFailure) return;
          try {
            writer.Write(event);
          } catch (...) {
            writeFailure = std::current_exception();
          }
        });
    ParserRunResult result = RunParser(binary, recorder.Get(), true, language.value_or(frame::kEveryLanguage));
    if (frame::Failed(result.status)) {
      std::fprintf(stderr, "quorvane: %s: %s\n", binary.c_str(), result.error.c_str());
      runLog.PrintEntries(stderr, binary);
      return kExitFailure;
    }
    if (writeFailure) std::rethrow_exception(writeFailure);
    writer.Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cli
