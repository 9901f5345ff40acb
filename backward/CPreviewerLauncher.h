// Starting the previewer on a preview file: the program is found beside the
// component module through the module's registration, the previewers that
// earlier previews started are closed first, and the one started now is
// recorded per side in the per-user registry record, so that the next
// preview can close it in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace backward {

/// What to show: the preview file, the kind and identifier of the resource,
/// the side and whether previews of the two sides stand side by side.
struct PreviewRequest {
  std::string previewFile;  // narrow, the thread's ANSI code page
  std::uint16_t kind = 0;   // 5 dialog, 4 menu, 16 version information, 0 none
  std::string id;
  bool sourceSide = false;
  bool dual = false;
};

/// The side of a preview in the registry record and on the command line.
struct PreviewSide {
  const char* letter;          // "s" or "d"
  const char* processIdValue;  // "SourceProcessId" or "DestProcessId"
  const char* filePathValue;   // "SourceFilePath" or "DestFilePath"
};

class CPreviewerLauncher {
 public:
  explicit CPreviewerLauncher(platform::Registry& registry) : registry_(registry) {}

  /// The previewer's arguments in the order and form of its fixed command
  /// line "Vistrel.exe ?fp %s ?rd %s ?rid %s ?%s ?%s", the program name first.
  static std::vector<std::string> Arguments(const PreviewRequest& request);
  static const PreviewSide& SideOf(bool sourceSide);

  /// The previewer program beside the registered module; empty when the
  /// preview writer's registration cannot be read.
  std::string FindPreviewer() const;

  /// Closes the earlier previewers (of this side with `dual`, else of both)
  /// and deletes their files, starts the previewer and records it, all
  /// under the registry's lock. Returns an empty text when the previewer
  /// started, else what went wrong, naming the previewer.
  std::string Launch(const PreviewRequest& request);

 private:
  platform::Registry& registry_;
};

}  // namespace backward
