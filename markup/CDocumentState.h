// The state of the markup document being written: how many resources were
// visited, how many will be, and which groups are open. It is shared by all
// output of the process and reset by the extraction driver before each
// document; two extractions must not run at the same time.
#pragma once

#include <cstdint>

namespace markup {

/// The groups of the document, in the order they close.
enum class Group { Menus = 0, Dialogs = 1, StringTables = 2, VersionInfo = 3 };

struct CDocumentState {
  std::int32_t visitedCount = 0;
  std::int32_t countToVisit = 0;
  bool resourcesOpen = false;
  bool groupOpen[4] = {false, false, false, false};

  /// The process-wide document state.
  static CDocumentState& Instance();
  /// Starts a new document of `toVisit` resources with every group closed.
  void Reset(std::int32_t toVisit);
};

}  // namespace markup
