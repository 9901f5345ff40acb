// `quorvane events FILE`: the event stream of a binary (the parser's
// events) or of a document (the events the host streams to a writer), as
// JSON Lines.

#include <cstdio>
#include <fstream>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/JsonLinesSink.h"
#include "cli/ParserRun.h"
#include "cli/RunLog.h"
#include "cli/SourceLanguage.h"
#include "frame/Components.h"
#include "host/CContext.h"
#include "host/ComponentLoader.h"
#include "host/document/CDocumentError.h"
#include "host/document/DocumentBytes.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentStreamer.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace cli {

namespace {

// A binary starts with the "MZ" of its DOS header; anything else is taken
// for a document.
bool LooksLikeBinary(const std::string& path) {
  // Only a regular file is opened: a FIFO would block here.
  if (!platform::FileExists(path)) return false;
  std::ifstream file(path, std::ios::binary);
  char magic[2] = {};
  return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

// The events the host streams to a writer for the document `file`, sent
// as the document is read: a large document is never held whole, and the
// events before a fault are printed before it is reported.
int StreamDocumentEvents(const std::string& file, frame::IEvents* sink, std::string* error) {
  try {
    const std::optional<platform::ImageBytes> bytes = host::MapDocument(file);
    if (!bytes) throw host::CDocumentError::ForLastError(file, "read the document");
    host::CDocumentEventSender sender(sink);
    frame::HRESULT hr = frame::S_OK;
    host::ReadDocumentEvents(
        host::TextOf(*bytes), file, [&](const host::CBilingualDocument& header) { hr = sender.Start(header); },
        [&](host::DocumentEvent&& event) {
          if (frame::Succeeded(hr)) hr = sender.Send(event);
        },
        {}, [&](std::size_t read) { bytes->Forget(read); });
    if (frame::Succeeded(hr)) hr = sender.End();
    if (frame::Failed(hr)) {
      *error = file + ": streaming the document failed";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    *error = e.what();
    return 1;
  }
}

int RunEvents(const std::vector<std::string>& arguments) {
  std::string file;
  bool interactive = false;
  std::int32_t sourceLanguage = frame::kEveryLanguage;
  const CommandLine line = ParseCommandLine("events", arguments, {{"interactive"}, {"source-language", 0, true}});
  for (const auto& [name, value] : line.options) {
    if (name == "interactive")
      interactive = true;
    else
      sourceLanguage = ParseLanguageOption("events", "--" + name, value);
  }
  file = line.SingleOperand("events", "FILE");
  if (file.empty()) throw UsageError("events: FILE is missing");

  RunLog runLog;
  frame::ComPtr<JsonLinesSink> printer = frame::MakeObject<JsonLinesSink>(stdout);
  // With --interactive the events pass through the interactive parser first,
  // as in a host's chain, and what its next sink receives is printed. The
  // loader is declared before the component's references so that it outlives
  // them and can unload the module.
  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  frame::ComPtr<frame::IFilterComponent> filter;
  frame::ComPtr<frame::IEvents> sink(printer.Get());
  if (interactive) {
    frame::HRESULT status = frame::S_OK;
    std::string error;
    filter = loader.Create<frame::IFilterComponent>(frame::kProgIdInteractiveParser, &status, &error);
    if (!filter) {
      std::fprintf(stderr, "quorvane: %s\n", error.c_str());
      return kExitFailure;
    }
    frame::ComPtr<host::CContext> context = frame::MakeObject<host::CContext>(nullptr, nullptr);
    frame::ComPtr<frame::IEvents> own;
    if (frame::Failed(filter->Initialize(0, 0, 0, context.Get(), printer.Get(), own.Put())) || !own) {
      std::fprintf(stderr, "quorvane: the interactive parser cannot be initialised\n");
      return kExitFailure;
    }
    sink = own;
  }
  if (LooksLikeBinary(file)) {
    ParserRunResult result = RunParser(file, sink.Get(), false, sourceLanguage);
    std::fflush(stdout);
    if (frame::Failed(result.status)) {
      std::fprintf(stderr, "quorvane: %s: %s\n", file.c_str(), result.error.c_str());
      runLog.PrintEntries(stderr, file);
      return kExitFailure;
    }
    return kExitSuccess;
  }
  std::string error;
  if (StreamDocumentEvents(file, sink.Get(), &error) != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cli
