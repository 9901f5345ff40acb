// `quorvane stats DOC... [--json]`: how much of each document is translated,
// in segments, words and characters, by resource kind and in total.

#include <cstdio>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/JsonWriter.h"
#include "exchange/DocumentStatistics.h"
#include "host/document/CDocumentError.h"
#include "host/document/DocumentReader.h"

namespace cli {

namespace {

using exchange::DocumentStatistics;
using exchange::ResourceKind;
using exchange::StatisticsRow;
using exchange::TextCounts;

// The order in which tables and JSON list the kinds; a kind left out here gets no row of its own.
constexpr ResourceKind kKinds[] = {ResourceKind::kString, ResourceKind::kDialog, ResourceKind::kMenu,
                                   ResourceKind::kVersionInfo, ResourceKind::kOther};

// The enumerator's value is the index into byKind, so the two must keep the same order.
const StatisticsRow& Row(const DocumentStatistics& statistics, ResourceKind kind) {
  return statistics.byKind[static_cast<std::size_t>(kind)];
}

// Column order and widths repeat those of PrintTable's heading and have to change together with
// them. The untranslated words and characters come from row.untranslated alone, without what is
// under review.
void PrintRow(const char* name, const StatisticsRow& row) {
  const TextCounts total = row.Total();
  std::printf("  %-12s %9zu %11zu %7zu %13zu %9zu %13zu %11zu %13zu\n", name, total.segments, row.translated.segments,
              row.review.segments, row.untranslated.segments, total.words, row.untranslated.words, total.characters,
              row.untranslated.characters);
}

void PrintTable(const std::string& title, const DocumentStatistics& statistics) {
  std::printf("%s\n  %-12s %9s %11s %7s %13s %9s %13s %11s %13s\n", title.c_str(), "kind", "segments", "translated",
              "review", "untranslated", "words", "untranslated", "characters", "untranslated");
  // Kinds without segments are skipped, but the total row is printed even for an empty document.
  for (ResourceKind kind : kKinds)
    if (Row(statistics, kind).Total().segments > 0) PrintRow(exchange::ResourceKindName(kind), Row(statistics, kind));
  PrintRow("total", statistics.Total());
}

std::string CountsJson(const TextCounts& counts) {
  return JsonObject()
      .Add("segments", static_cast<std::int64_t>(counts.segments))
      .Add("words", static_cast<std::int64_t>(counts.words))
      .Add("characters", static_cast<std::int64_t>(counts.characters))
      .Text();
}

std::string RowJson(const StatisticsRow& row) {
  return JsonObject()
      .AddJson("all", CountsJson(row.Total()))
      .AddJson("translated", CountsJson(row.translated))
      .AddJson("review", CountsJson(row.review))
      .AddJson("untranslated", CountsJson(row.untranslated))
      .Text();
}

// A kind without segments is absent from kinds, so a consumer must not expect each one. total is
// present in any case, so the object is never empty, which the splicing in RunStats needs.
std::string StatisticsJson(const DocumentStatistics& statistics) {
  JsonObject kinds;
  for (ResourceKind kind : kKinds)
    if (Row(statistics, kind).Total().segments > 0)
      kinds.AddJson(exchange::ResourceKindName(kind), RowJson(Row(statistics, kind)));
  return JsonObject().AddJson("kinds", kinds.Text()).AddJson("total", RowJson(statistics.Total())).Text();
}

}  // namespace

int RunStats(const std::vector<std::string>& arguments) {
  const CommandLine line = ParseCommandLine("stats", arguments, {{"json"}});
  // json is the one option declared, so a non-empty list means it was given.
  const bool json = !line.options.empty();
  const std::vector<std::string>& documents = line.operands;
  if (documents.empty()) throw UsageError("stats: DOC is missing");

  // Counting is finished for all documents before anything is printed, so one that fails to load
  // leaves standard output empty even when earlier ones loaded. counted runs parallel to
  // documents.
  std::vector<DocumentStatistics> counted;
  DocumentStatistics total;
  try {
    for (const std::string& path : documents) {
      counted.push_back(exchange::CountDocument(host::LoadDocument(path)));
      total += counted.back();
    }
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  if (json) {
    std::string list = "[";
    for (std::size_t i = 0; i < documents.size(); ++i) {
      if (i > 0) list += ",";
      std::string one = StatisticsJson(counted[i]);
      list += JsonObject().Add("file", documents[i]).Text();
      // Joins two objects into one: the first loses its closing brace and the second its opening
      // one, so {"file":"a"} and {"kinds":{},"total":{}} become
      // {"file":"a","kinds":{},"total":{}}. This relies on Text putting nothing outside the
      // braces.
      list.pop_back();
      list += "," + one.substr(1);
    }
    list += "]";
    std::printf("%s\n", JsonObject().AddJson("documents", list).AddJson("total", StatisticsJson(total)).Text().c_str());
    return kExitSuccess;
  }
  for (std::size_t i = 0; i < documents.size(); ++i) {
    PrintTable(documents[i], counted[i]);
    std::printf("\n");
  }
  // With a single document this table would repeat the one above; the JSON form gives the total
  // regardless.
  if (documents.size() > 1) PrintTable("all documents", total);
  return kExitSuccess;
}

}  // namespace cli
