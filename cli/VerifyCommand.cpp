// `quorvane verify DOC [--source BINARY] [--json]`: every problem of a
// translation, as the editor's verification plug-in finds it, printed as
// compiler-style findings on the elements of the document. Nothing is
// written.

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/JsonWriter.h"
#include "cli/ParserRun.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "host/ComponentLoader.h"
#include "host/document/CDocumentError.h"
#include "host/editor/CDocumentApplication.h"
#include "host/editor/CEditorDocument.h"
#include "host/editor/CReportSink.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/Registry.h"

namespace cli {

namespace {

// The plug-in's closing notice of a run that found what makes the
// document unfit to merge.
constexpr int kIncompleteNumber = 5;
constexpr std::u16string_view kIncompleteStart = u"The Verification is incomplete.";
constexpr char kAlsoInSource[] = " (also in the source)";
// The program's own finding on a segment marked for review (by `update`,
// when its source changed after it was translated).
constexpr std::u16string_view kReviewText =
    u"The translation is marked for review: its source text has changed since it was translated.";
constexpr int kReviewNumber = 1000;
constexpr int kWarningLevel = 2;

struct Options {
  std::string document;
  std::string source;
  bool json = false;
};

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  const CommandLine line = ParseCommandLine("verify", arguments, {{"source", 0, true}, {"json"}});
  for (const auto& [name, value] : line.options) {
    if (name == "source")
      options.source = value;
    else
      options.json = true;
  }
  options.document = line.SingleOperand("verify", "DOC");
  if (options.document.empty()) throw UsageError("verify: DOC is missing");
  return options;
}

bool IsIncompleteNotice(const host::Finding& finding) {
  return finding.number == kIncompleteNumber && finding.text.starts_with(kIncompleteStart);
}

const char* LevelName(std::int32_t level) {
  return level >= 3 ? "error" : level == 2 ? "warning" : "note";
}

// One line per finding: the tabs and line breaks of a message become blanks.
std::string OneLine(const std::u16string& text) {
  std::string line;
  for (char c : platform::CodePages::ToUtf8(text)) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// One run of the plug-in over the document at `path`; the findings, or
// nothing with `error` set.
std::optional<std::vector<host::Finding>> VerifyOnce(frame::IVerificationPlugIn& plugIn, host::CEditorDocument& document,
                                                     bool untranslated, std::string* error) {
  host::DocumentApplicationClass applicationClass(untranslated);
  frame::ComPtr<host::CReportSink> sink = frame::MakeObject<host::CReportSink>();
  platform::ClearThreadErrorInfo();
  const frame::HRESULT hr = plugIn.Verify(&document, sink.Get());
  if (frame::Failed(hr)) {
    *error = ComponentErrorText(hr);
    return std::nullopt;
  }
  return sink->Findings();
}

// A warning on every segment marked for review.
void AddReviewFindings(host::CEditorDocument& document, std::vector<host::Finding>& findings) {
  for (const host::ElementPosition& place : document.ReviewPlaces())
    findings.push_back(host::Finding{std::u16string(kReviewText), kWarningLevel, kReviewNumber, place});
}

// Where a finding stands for the comparison with the untranslated document:
// inside a segment, the segment (a translation's finding stands on its
// target, the source's on its source); elsewhere, its own place.
std::tuple<std::u16string, std::int32_t, std::int64_t, std::int32_t> PlaceKey(host::CEditorDocument& document,
                                                                                const host::Finding& finding) {
  if (auto segment = document.SegmentAt(finding.position[0], finding.position[1]))
    return {finding.text, finding.number, -1 - static_cast<std::int64_t>(*segment), 0};
  return {finding.text, finding.number, finding.position[0], finding.position[1]};
}

}  // namespace

int RunVerify(const std::vector<std::string>& arguments) {
  const Options options = ParseOptions(arguments);
  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  frame::HRESULT hr = frame::S_OK;
  std::string error;
  frame::ComPtr<frame::IVerificationPlugIn> plugIn =
      loader.Create<frame::IVerificationPlugIn>(frame::kProgIdVerifier, &hr, &error);
  if (!plugIn) {
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return kExitFailure;
  }
  try {
    frame::ComPtr<host::CEditorDocument> document = host::CEditorDocument::Open(options.document);
    if (!options.source.empty())
      document->OverrideSourceBinary(platform::CodePages::FromUtf8(AbsolutePath(options.source)));
    frame::VARIANT_BOOL applicable = frame::VARIANT_FALSE;
    if (frame::Failed(plugIn->IsApplicable(document.Get(), &applicable)) || applicable != frame::VARIANT_TRUE) {
      std::u16string name;
      document->get_SourceFileName(&name);
      std::fprintf(stderr,
                   "quorvane: %s: the verification plug-in does not apply: the document was made from '%s', not "
                   "from a .exe, .dll, .ocx or .lng file\n",
                   options.document.c_str(), platform::CodePages::ToUtf8(name).c_str());
      return kExitFailure;
    }
    std::optional<std::vector<host::Finding>> findings = VerifyOnce(*plugIn.Get(), *document.Get(), false, &error);
    if (!findings) {
      std::fprintf(stderr, "quorvane: %s: %s\n", options.document.c_str(), error.c_str());
      return kExitFailure;
    }
    // The findings the original program has as well: a run over the
    // document with every segment untranslated finds them again.
    std::vector<bool> alsoInSource(findings->size(), false);
    const bool anyProblem = std::any_of(findings->begin(), findings->end(),
                                        [](const host::Finding& f) { return f.level > 1 && !IsIncompleteNotice(f); });
    if (anyProblem && document->TranslatedSegmentCount() > 0) {
      if (auto original = VerifyOnce(*plugIn.Get(), *document.Get(), true, &error)) {
        std::map<decltype(PlaceKey(*document.Get(), {})), int> seen;
        for (const host::Finding& f : *original) ++seen[PlaceKey(*document.Get(), f)];
        for (std::size_t i = 0; i < findings->size(); ++i)
          alsoInSource[i] = !IsIncompleteNotice((*findings)[i]) && seen.count(PlaceKey(*document.Get(), (*findings)[i]));
      }
    }
    AddReviewFindings(*document.Get(), *findings);
    alsoInSource.resize(findings->size(), false);
    // Document order; the closing notice last, where it stands.
    std::vector<std::size_t> order(findings->size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const host::Finding &fa = (*findings)[a], &fb = (*findings)[b];
      if (IsIncompleteNotice(fa) != IsIncompleteNotice(fb)) return IsIncompleteNotice(fb);
      return std::tie(fa.position[0], fa.position[1]) < std::tie(fb.position[0], fb.position[1]);
    });
    bool complete = true;
    int counts[4] = {0, 0, 0, 0};
    for (const host::Finding& f : *findings) {
      if (IsIncompleteNotice(f)) complete = false;
      else ++counts[std::clamp(f.level, 1, 3)];
    }
    if (options.json) {
      std::string out = "[";
      for (std::size_t k = 0; k < order.size(); ++k) {
        const host::Finding& f = (*findings)[order[k]];
        JsonObject object;
        object.Add("line", f.position[0]).Add("column", f.position[1]).Add("endLine", f.position[2]);
        object.Add("endColumn", f.position[3]).Add("level", f.level).Add("number", f.number);
        object.Add("message", std::u16string_view(f.text)).AddBool("alsoInSource", alsoInSource[order[k]]);
        out += (k ? ",\n " : "") + object.Text();
      }
      std::printf("%s]\n", out.c_str());
    } else {
      for (std::size_t i : order) {
        const host::Finding& f = (*findings)[i];
        std::printf("%s:%d:%d: %s: %s%s\n", options.document.c_str(), f.position[0], f.position[1], LevelName(f.level),
                    OneLine(f.text).c_str(), alsoInSource[i] ? kAlsoInSource : "");
      }
      std::printf("%s: verification %s: %d error(s), %d warning(s), %d note(s)\n", options.document.c_str(),
                  complete ? "complete" : "incomplete", counts[3], counts[2], counts[1]);
    }
    return complete ? kExitSuccess : kExitFailure;
  } catch (const host::CDocumentError& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
}

}  // namespace cli
