// `quorvane events FILE`: the event stream of a binary (the parser's
// events) or of a document (the events the host streams to a writer), as
// JSON Lines.

#include <cstdio>
#include <fstream>

#include "cli/Command.h"
#include "cli/JsonLinesSink.h"
#include "cli/ParserRun.h"
#include "cli/RunLog.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentStreamer.h"

namespace cli {

namespace {

// A binary starts with the "MZ" of its DOS header; anything else is taken
// for a document.
bool LooksLikeBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

// The events the host streams to a writer for the document `file`.
int StreamDocumentEvents(const std::string& file, frame::IEvents* sink, std::string* error) {
  try {
    host::CBilingualDocument document = host::LoadDocument(file);
    if (frame::Failed(host::StreamDocument(document, sink))) {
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
  for (const std::string& a : arguments) {
    if (!a.empty() && a[0] == '-')
      throw UsageError("events: unknown option " + a);
    else if (file.empty())
      file = a;
    else
      throw UsageError("events: only one FILE may be given");
  }
  if (file.empty()) throw UsageError("events: FILE is missing");

  RunLog runLog;
  frame::ComPtr<JsonLinesSink> sink = frame::MakeObject<JsonLinesSink>(stdout);
  if (LooksLikeBinary(file)) {
    ParserRunResult result = RunParser(file, sink.Get(), false);
    std::fflush(stdout);
    if (frame::Failed(result.status)) {
      std::fprintf(stderr, "quorvane: %s: %s\n", file.c_str(), result.error.c_str());
      runLog.PrintEntries(stderr);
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
