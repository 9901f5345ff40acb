// `quorvane resources FILE [--json]`: the resource entries of a binary as
// the image reader enumerates them, in its order.

#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/JsonWriter.h"
#include "cli/RunLog.h"
#include "frame/Exceptions.h"
#include "image/CResourceParserImpl.h"
#include "platform/CodePages.h"

namespace cli {

namespace {

// None and a value outside the enumeration both come out as "?". With no default label, a compiler
// can warn when a new kind is not handled here.
const char* KindName(model::ResourceKind kind) {
  switch (kind) {
    case model::ResourceKind::Menu: return "menu";
    case model::ResourceKind::Dialog: return "dialog";
    case model::ResourceKind::StringTable: return "stringtable";
    case model::ResourceKind::VersionInfo: return "versioninfo";
    case model::ResourceKind::DialogInit: return "dlginit";
    case model::ResourceKind::None: break;
  }
  return "?";
}

void PrintTable(const image::CResourceParserImpl::ResourceList& resources) {
  // The heading and the rows repeat the same column widths, so a change to one format needs the
  // same change in the other. An identifier longer than 24 characters is not cut; it pushes the
  // rest of its row to the right.
  std::printf("%-12s %-24s %8s %8s %10s %6s %6s\n", "KIND", "ID", "LANGUAGE", "CODEPAGE", "SIZE", "FIRST", "LAST");
  for (const auto& r : resources) {
    std::printf("%-12s %-24s %8u %8u %10u %6u %6u\n", KindName(r->Kind()), r->identifierText.c_str(),
                static_cast<unsigned>(r->language), r->codePage, r->size, r->firstOfKind, r->lastOfKind);
  }
}

// The kind is written as the enumeration's number here, not as the word PrintTable shows, so
// renumbering the enumeration changes this output.
void PrintJson(const image::CResourceParserImpl::ResourceList& resources) {
  std::string out = "[";
  for (const auto& r : resources) {
    // Before the first entry the text is just the bracket, size 1, so the separator precedes each
    // entry but the first. An empty list gives [].
    if (out.size() > 1) out += ",\n ";
    out += JsonObject()
               .Add("kind", static_cast<std::int64_t>(r->Kind()))
               .Add("id", r->identifierText)
               .Add("language", static_cast<std::int64_t>(r->language))
               .Add("codepage", static_cast<std::int64_t>(r->codePage))
               .Add("size", static_cast<std::int64_t>(r->size))
               .Add("firstOfKind", static_cast<std::int64_t>(r->firstOfKind))
               .Add("lastOfKind", static_cast<std::int64_t>(r->lastOfKind))
               .Text();
  }
  out += "]\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int RunResources(const std::vector<std::string>& arguments) {
  const CommandLine line = ParseCommandLine("resources", arguments, {{"json"}});
  // The parser is given json as the sole option, so a non-empty option list means --json.
  const bool json = !line.options.empty();
  const std::string file = line.SingleOperand("resources", "FILE");
  if (file.empty()) throw UsageError("resources: FILE is missing");

  RunLog runLog;
  image::CResourceParserImpl reader;
  try {
    // The settings must succeed before the resources are enumerated. A failed status and an
    // exception both print the log entries and return before anything reaches standard output, so
    // a failed run leaves no partial table or JSON.
    if (frame::Failed(reader.InitialiseParserSettings(platform::CodePages::FromAnsi(file)))) {
      std::fprintf(stderr, "quorvane: %s: cannot open the file as a Windows binary\n", file.c_str());
      runLog.PrintEntries(stderr, file);
      return kExitFailure;
    }
    reader.EnumerateResources();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane: %s: %s\n", file.c_str(), e.what());
    runLog.PrintEntries(stderr, file);
    return kExitFailure;
  }
  if (json)
    PrintJson(reader.Resources());
  else
    PrintTable(reader.Resources());
  return kExitSuccess;
}

}  // namespace cli
