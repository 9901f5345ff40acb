/*
 * Plays a binary through the parser component into the caller's event sink, and words component
 * failures for the command line. A run creates the parser, initialises it with path, language,
 * context and sink, and only then parses; status and error text come back together in the result.
 * The thread's error information is shared state: RunParser clears it before it initialises the
 * parser, and ComponentErrorText takes it after a failure.
 */
#include "cli/ParserRun.h"

#include <filesystem>

#include "cli/Command.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "host/CContext.h"
#include "host/ComponentLoader.h"
#include "host/ProgressBar.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/FileSystem.h"
#include "platform/PeImage.h"
#include "platform/Registry.h"

namespace cli {

std::string ComponentErrorText(frame::HRESULT hr) {
  if (std::optional<platform::ErrorInfo> info = platform::TakeThreadErrorInfo())
    return platform::CodePages::ToUtf8(info->description);
  return platform::CodePages::ToUtf8(frame::ComErrorText(hr));
}

void RefuseNonBinary(const std::string& path) {
  if (platform::FileExists(path) && !platform::PeImage::Open(path))
    throw JobError(path + " is not a Windows PE binary");
}

std::string NamingVerify(std::string text, const std::string& documentPath) {
  // Only the first occurrence is replaced; a text without this exact wording comes back unchanged.
  const std::string hint = "Please run the tag verification plug-in";
  if (const std::size_t at = text.find(hint); at != std::string::npos)
    text.replace(at, hint.size(), "Please run `quorvane verify " + documentPath + "`");
  return text;
}

std::string AbsolutePath(const std::string& path) {
  return platform::AbsolutePath(path);
}

ParserRunResult RunParser(const std::string& binary, frame::IEvents* sink, bool showProgress,
                          std::int32_t sourceLanguage) {
  ParserRunResult result;
  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  frame::ComPtr<frame::IFileParser> parser =
      loader.Create<frame::IFileParser>(frame::kProgIdParser, &result.status, &result.error);
  // The result already carries the loader's status and error, since Create was given both to fill.
  if (!parser) return result;

  host::ProgressBar bar(std::filesystem::path(binary).filename().string());
  frame::ComPtr<host::CContext> context = frame::MakeObject<host::CContext>(
      [&](int percent) {
        // The callback holds the bar by reference, so the bar is declared before the context.
        if (showProgress) bar.Update(percent);
      },
      nullptr);
  // A record left on this thread by earlier work could otherwise be reported as this run's
  // failure.
  platform::ClearThreadErrorInfo();
  const std::u16string path = platform::CodePages::FromAnsi(AbsolutePath(binary));
  result.status = parser->Initialize(path, sourceLanguage, 0, 0, 0, context.Get(), sink);
  // Parse is skipped after a failed Initialize, so status keeps the first failure.
  if (frame::Succeeded(result.status)) result.status = parser->Parse(0);
  bar.Finish();
  if (frame::Failed(result.status)) result.error = ComponentErrorText(result.status);
  // The component goes before the loader unloads its module.
  parser.Reset();
  return result;
}

}  // namespace cli
