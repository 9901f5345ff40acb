// `quorvane scan FILE... [--json]`: asks the scanner component, as the host
// does before a conversion, whether each file can be converted and whether it
// holds anything to translate. Files are scanned side by side, one scanner
// per thread, each update test on a private copy of its own.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/JsonWriter.h"
#include "cli/ParserRun.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/FilterInterfaces.h"
#include "host/ComponentLoader.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/Registry.h"

namespace cli {

namespace {

// Scans mostly wait; more of them than cores may run at once.
constexpr std::size_t kMaxScanThreads = 64;

struct ScanOutcome {
  bool convertible = false;
  bool translatable = false;
  std::string message;  // the rejection as the scanner words it; empty when convertible
};

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// Creates a scanner on the calling thread, which alone uses it, and scans `file`.
ScanOutcome ScanFile(host::ComponentLoader& loader, std::mutex& creation, const std::string& file) {
  ScanOutcome outcome;
  frame::HRESULT status = frame::S_OK;
  std::string error;
  frame::ComPtr<frame::IFileScanner> scanner;
  {
    // The loader's registry lookups are not made for concurrent callers.
    std::lock_guard<std::mutex> guard(creation);
    scanner = loader.Create<frame::IFileScanner>(frame::kProgIdScanner, &status, &error);
  }
  if (!scanner) {
    outcome.message = error;
    return outcome;
  }
  platform::ClearThreadErrorInfo();
  frame::VARIANT_BOOL translatable = frame::VARIANT_FALSE;
  status = scanner->Initialize(platform::CodePages::FromAnsi(AbsolutePath(file)), 0, 0, 0);
  if (frame::Succeeded(status)) status = scanner->Scan(&translatable);
  if (frame::Succeeded(status)) {
    outcome.convertible = true;
    outcome.translatable = translatable != frame::VARIANT_FALSE;
  } else if (std::optional<platform::ErrorInfo> info = platform::TakeThreadErrorInfo()) {
    outcome.message = platform::CodePages::ToUtf8(info->description);
  } else {
    outcome.message = platform::CodePages::ToUtf8(frame::ComErrorText(status));
  }
  return outcome;
}

void PrintLines(const std::vector<std::string>& files, const std::vector<ScanOutcome>& outcomes) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ScanOutcome& o = outcomes[i];
    if (o.convertible)
      std::printf("%s: %s\n", files[i].c_str(), o.translatable ? "translatable" : "nothing to translate");
    else
      std::printf("%s: rejected: %s\n", files[i].c_str(), OneLine(o.message).c_str());
  }
}

void PrintJson(const std::vector<std::string>& files, const std::vector<ScanOutcome>& outcomes) {
  std::string out = "[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ScanOutcome& o = outcomes[i];
    if (i > 0) out += ",\n ";
    JsonObject object;
    object.Add("file", files[i]).AddBool("convertible", o.convertible).AddBool("translatable", o.translatable);
    if (o.convertible)
      object.AddNull("message");
    else
      object.Add("message", o.message);
    out += object.Text();
  }
  out += "]\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int RunScan(const std::vector<std::string>& arguments) {
  const CommandLine line = ParseCommandLine("scan", arguments, {{"json"}});
  const bool json = !line.options.empty();
  const std::vector<std::string>& files = line.operands;
  if (files.empty()) throw UsageError("scan: FILE is missing");

  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  std::mutex creation;
  {
    // One scanner made up front: a missing component is one error, not one
    // per file, and a fresh installation is registered before the threads start.
    frame::HRESULT status = frame::S_OK;
    std::string error;
    if (!loader.Create<frame::IFileScanner>(frame::kProgIdScanner, &status, &error)) {
      std::fprintf(stderr, "quorvane: %s\n", error.c_str());
      return kExitFailure;
    }
  }

  std::vector<ScanOutcome> outcomes(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) outcomes[i] = ScanFile(loader, creation, files[i]);
  };
  const std::size_t threadCount = std::min(files.size(), kMaxScanThreads);
  std::vector<std::thread> threads;
  threads.reserve(threadCount);
  for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();

  if (json)
    PrintJson(files, outcomes);
  else
    PrintLines(files, outcomes);
  const bool allConvertible =
      std::all_of(outcomes.begin(), outcomes.end(), [](const ScanOutcome& o) { return o.convertible; });
  return allConvertible ? kExitSuccess : kExitFailure;
}

}  // namespace cli
