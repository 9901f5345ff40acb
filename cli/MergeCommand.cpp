// `quorvane merge DOC -o TARGET [--language LCID] [--source BINARY]
// [--source-language LCID] [--add]`: the translated document written back
// into a copy of its source binary under the target language, by the writer
// component as the host drives it. Only the resources of the document's
// source language (and neutral) are rewritten; with --add they stay and the
// translation is written beside them.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/DocumentInput.h"
#include "cli/ParserRun.h"
#include "cli/RunLog.h"
#include "cli/SourceCheck.h"
#include "cli/SourceLanguage.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "host/CContext.h"
#include "host/ComponentLoader.h"
#include "host/ProgressBar.h"
#include "host/document/CDocumentRecorder.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentStreamer.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Registry.h"

namespace cli {

namespace {

// The framework calls Write until the conversion has run: the first builds
// the model, the next converts.
constexpr int kWriteCalls = 3;

}  // namespace

int RunMerge(const std::vector<std::string>& arguments) {
  std::string documentPath, target, source;
  std::optional<std::uint16_t> language, sourceLanguage;
  bool add = false;
  const CommandLine line = ParseCommandLine("merge", arguments,
                                            {{"output", 'o', true},
                                             {"language", 0, true},
                                             {"source-language", 0, true},
                                             {"add"},
                                             {"source", 0, true}});
  for (const auto& [name, value] : line.options) {
    if (name == "output")
      target = value;
    else if (name == "language")
      language = ParseTargetLanguageOption("merge", "--" + name, value);
    else if (name == "source-language")
      sourceLanguage = ParseLanguageOption("merge", "--" + name, value);
    else if (name == "add")
      add = true;
    else
      source = value;
  }
  documentPath = line.SingleOperand("merge", "DOC");
  if (documentPath.empty()) throw UsageError("merge: DOC is missing");
  if (target.empty()) throw UsageError("merge: -o TARGET is missing");

  RunLog runLog;
  std::optional<platform::ImageBytes> bytes = OpenDocument(documentPath);
  if (!bytes) return kExitFailure;

  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  frame::HRESULT hr = frame::S_OK;
  std::string error;
  frame::ComPtr<frame::IFileWriter> writer = loader.Create<frame::IFileWriter>(frame::kProgIdWriter, &hr, &error);
  if (!writer) {
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return kExitFailure;
  }
  // As the framework does, a document whose start the writer refused (its
  // source binary missing) is still written: PassOn's failure then lets the
  // writer report the failure in its own words.
  bool startRefused = false;
  frame::ComPtr<host::CContext> context = frame::MakeObject<host::CContext>(
      nullptr, [&](std::int32_t) { return startRefused ? frame::E_FAIL : frame::S_OK; });
  std::string binary;
  frame::ComPtr<frame::IEvents> sink;
  platform::ClearThreadErrorInfo();
  std::optional<host::CDocumentEventSender> sender;
  // The bar follows the reading of the document, the longer half of a merge.
  host::ProgressBar bar(std::filesystem::path(documentPath).filename().string());
  const std::size_t documentSize = bytes->View().size();
  const std::string_view documentBytes(reinterpret_cast<const char*>(bytes->View().data()), documentSize);
  // Set once the header has named the source binary and it could be read.
  std::optional<CSourceCheck> check;
  // The document streams into the writer as it is read, never held whole:
  // what lies behind the reader is let go (a large document is mapped);
  // its header decides the language and the source before the first event.
  try {
    host::ReadPlacedDocumentEvents(
        documentBytes, documentPath,
        [&](const host::CBilingualDocument& read) {
          host::CBilingualDocument header = read;
          if (!language) {
            if (!header.targetLanguage)
              throw UsageError("merge: " + documentPath + " names no target language; give one with --language LCID");
            language = ParseTargetLanguageOption("merge", documentPath + "'s target-language",
                                                 std::to_string(*header.targetLanguage));
          }
          if (!source.empty()) header.sourcePath = platform::CodePages::FromAnsi(AbsolutePath(source));
          if (!sourceLanguage && header.sourceLanguage)
            sourceLanguage = static_cast<std::uint16_t>(*header.sourceLanguage);
          // A document of a binary with several languages names its own; one
          // that does not is refused as extract refuses it, rather than
          // writing every language's resources under one.
          binary = platform::CodePages::ToAnsi(header.sourcePath);
          RefuseNonBinary(binary);
          sourceLanguage = ChooseSourceLanguage(binary, sourceLanguage);
          // What the binary gives now, for the document to be checked
          // against before the writer converts anything. A binary that
          // cannot be read is the writer's to report.
          frame::ComPtr<host::CDocumentRecorder> reference = frame::MakeObject<host::CDocumentRecorder>();
          if (platform::FileExists(binary) &&
              frame::Succeeded(
                  RunParser(binary, reference.Get(), false, sourceLanguage.value_or(frame::kEveryLanguage)).status))
            check.emplace(reference->TakeDocument().events, binary, documentPath, documentBytes);
          hr = writer->Initialize(platform::CodePages::FromAnsi(AbsolutePath(target)),
                                  sourceLanguage.value_or(frame::kEveryLanguage), *language,
                                  add ? frame::kWriteKeepSource : frame::kWriteNoOptions, 0, context.Get(),
                                  sink.Put());
          if (frame::Succeeded(hr)) {
            sender.emplace(sink.Get());
            hr = sender->Start(header);
            startRefused = hr == frame::E_ACCESSDENIED;
          }
        },
        [&](host::DocumentEvent&& event, std::size_t offset) {
          if (check) check->Compare(event, offset);
          if (frame::Succeeded(hr) && sender) hr = sender->Send(event);
        },
        {},
        [&](std::size_t read) {
          bytes->Forget(read);
          bar.Update(static_cast<int>(read * 100 / std::max<std::size_t>(documentSize, 1)));
        });
    if (check) check->Finish(documentSize);
    bar.Finish();
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  // The writer has copied what it needs from the events; the document is
  // as large as the binary several times over and is not kept while the
  // conversion builds the models.
  bytes.reset();
  if (frame::Succeeded(hr) && sender) hr = sender->End();
  if (startRefused) hr = writer->Write(0);
  for (int i = 0; i < kWriteCalls && frame::Succeeded(hr); ++i) hr = writer->Write(0);
  std::u16string report;
  if (frame::ComPtr<frame::IConversionReport> reporter = writer.As<frame::IConversionReport>())
    reporter->GetReport(&report);
  if (frame::Failed(hr)) {
    std::fprintf(stderr, "quorvane: %s\n", NamingVerify(ComponentErrorText(hr), documentPath).c_str());
    if (startRefused && source.empty())
      std::fprintf(stderr, "quorvane: %s names this file as its source binary; give the binary's path with --source "
                   "BINARY\n", documentPath.c_str());
    runLog.PrintEntries(stderr, binary);
    return kExitFailure;
  }
  if (!report.empty())
    std::fprintf(stderr, "%s\n", NamingVerify(platform::CodePages::ToUtf8(report), documentPath).c_str());
  std::u16string written;
  std::int32_t resources = 0;
  if (frame::ComPtr<frame::IConversionOutcome> outcome = writer.As<frame::IConversionOutcome>();
      outcome && frame::Succeeded(outcome->GetOutcome(&written, &resources)))
    std::fprintf(stderr, "quorvane: wrote %s: %d %s under the language %s\n",
                 platform::CodePages::ToUtf8(written).c_str(), resources, resources == 1 ? "resource" : "resources",
                 DescribeLanguage(*language).c_str());
  sink.Reset();
  writer.Reset();
  return kExitSuccess;
}

}  // namespace cli
