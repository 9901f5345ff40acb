// Runs the parser component over a binary as the host does: created by
// ProgID through the registry, initialised with the absolute path, a
// context object and the event sink, then Parse.
#pragma once

#include <cstdint>
#include <string>

#include "frame/ComTypes.h"
#include "frame/FilterInterfaces.h"

namespace cli {

struct ParserRunResult {
  frame::HRESULT status = frame::S_OK;
  std::string error;  // the component's error text, or the loader's
};

/// Sends the markup of `binary` to `sink`: of its resources under
/// `sourceLanguage` and neutral, or of all of them. A progress bar labelled
/// with the file name is shown on standard error when `showProgress` and it
/// is a terminal.
ParserRunResult RunParser(const std::string& binary, frame::IEvents* sink, bool showProgress,
                          std::int32_t sourceLanguage = frame::kEveryLanguage);

/// A JobError "PATH is not a Windows PE binary" for an existing file that
/// is not one; a missing file passes, for the components to report.
void RefuseNonBinary(const std::string& path);

/// The component's own description of a failure (the thread's error
/// information, taken), or the system's text of `hr` when it recorded none.
std::string ComponentErrorText(frame::HRESULT hr);

/// `text` with the writers' fixed hint, which names the editor's
/// verification plug-in, naming `quorvane verify DOCUMENT` instead.
std::string NamingVerify(std::string text, const std::string& documentPath);

/// The absolute form of `path`, as the host hands paths to components.
std::string AbsolutePath(const std::string& path);

}  // namespace cli
