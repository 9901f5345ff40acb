/*
 * Keeps one process-wide document state, built on first use and restarted per document.
 */
#include "markup/CDocumentState.h"

namespace markup {

CDocumentState& CDocumentState::Instance() {
  static CDocumentState state;
  return state;
}

void CDocumentState::Reset(std::int32_t toVisit) {
  *this = CDocumentState{0, toVisit};
}

}  // namespace markup
