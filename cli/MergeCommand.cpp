// `quorvane merge DOC -o TARGET [--language LCID] [--source BINARY]`: the
// translated document written back into a copy of its source binary under
// the target language, by the writer component as the host drives it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/Command.h"
#include "cli/ParserRun.h"
#include "cli/RunLog.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "host/CContext.h"
#include "host/ComponentLoader.h"
#include "host/ProgressBar.h"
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

std::string ErrorText(frame::HRESULT hr) {
  if (std::optional<platform::ErrorInfo> info = platform::TakeThreadErrorInfo())
    return platform::CodePages::ToUtf8(info->description);
  return platform::CodePages::ToUtf8(frame::ComErrorText(hr));
}

}  // namespace

int RunMerge(const std::vector<std::string>& arguments) {
  std::string documentPath, target, source;
  std::optional<std::uint16_t> language;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError("merge: " + a + " needs a value");
      return arguments[++i];
    };
    if (a == "-o" || a == "--output")
      target = value();
    else if (a == "--language")
      language = ParseLanguageOption("merge", value());
    else if (a == "--source")
      source = value();
    else if (!a.empty() && a[0] == '-')
      throw UsageError("merge: unknown option " + a);
    else if (documentPath.empty())
      documentPath = a;
    else
      throw UsageError("merge: only one DOC may be given");
  }
  if (documentPath.empty()) throw UsageError("merge: DOC is missing");
  if (target.empty()) throw UsageError("merge: -o TARGET is missing");

  RunLog runLog;
  std::optional<platform::ImageBytes> bytes = platform::MapWholeFile(documentPath);
  if (!bytes) {
    std::fprintf(stderr, "quorvane: %s: cannot read the document: %s", documentPath.c_str(),
                 platform::SystemMessage(platform::GetLastError()).value_or("unknown error\n").c_str());
    return kExitFailure;
  }

  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  frame::HRESULT hr = frame::S_OK;
  std::string error;
  frame::ComPtr<frame::IFileWriter> writer = loader.Create<frame::IFileWriter>(frame::kProgIdWriter, &hr, &error);
  if (!writer) {
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return kExitFailure;
  }
  frame::ComPtr<host::CContext> context = frame::MakeObject<host::CContext>(nullptr, nullptr);
  frame::ComPtr<frame::IEvents> sink;
  platform::ClearThreadErrorInfo();
  std::optional<host::CDocumentEventSender> sender;
  // The bar follows the reading of the document, the longer half of a merge.
  host::ProgressBar bar(std::filesystem::path(documentPath).filename().string());
  const std::size_t documentSize = bytes->View().size();
  // The document streams into the writer as it is read, never held whole:
  // what lies behind the reader is let go (a large document is mapped);
  // its header decides the language and the source before the first event.
  try {
    host::ReadDocumentEvents(
        std::string_view(reinterpret_cast<const char*>(bytes->View().data()), bytes->View().size()), documentPath,
        [&](const host::CBilingualDocument& read) {
          host::CBilingualDocument header = read;
          if (!language) {
            if (!header.targetLanguage)
              throw UsageError("merge: " + documentPath + " names no target language; give one with --language LCID");
            language = static_cast<std::uint16_t>(*header.targetLanguage);
          }
          if (!source.empty()) header.sourcePath = platform::CodePages::FromAnsi(AbsolutePath(source));
          hr = writer->Initialize(platform::CodePages::FromAnsi(AbsolutePath(target)), 0, *language, 0, 0,
                                  context.Get(), sink.Put());
          if (frame::Succeeded(hr)) {
            sender.emplace(sink.Get());
            hr = sender->Start(header);
          }
        },
        [&](host::DocumentEvent&& event) {
          if (frame::Succeeded(hr) && sender) hr = sender->Send(event);
        },
        {},
        [&](std::size_t read) {
          bytes->Forget(read);
          bar.Update(static_cast<int>(read * 100 / std::max<std::size_t>(documentSize, 1)));
        });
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
  for (int i = 0; i < kWriteCalls && frame::Succeeded(hr); ++i) hr = writer->Write(0);
  std::u16string report;
  if (frame::ComPtr<frame::IConversionReport> reporter = writer.As<frame::IConversionReport>())
    reporter->GetReport(&report);
  if (frame::Failed(hr)) {
    std::fprintf(stderr, "quorvane: %s\n", ErrorText(hr).c_str());
    runLog.PrintEntries(stderr);
    return kExitFailure;
  }
  if (!report.empty()) std::fprintf(stderr, "%s\n", platform::CodePages::ToUtf8(report).c_str());
  sink.Reset();
  writer.Reset();
  return kExitSuccess;
}

}  // namespace cli
