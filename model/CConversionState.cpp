/*
 * Holds one process-wide conversion mode and message list; starting a conversion empties the list,
 * so read its messages before the next start.
 */
#include "model/CConversionState.h"

#include "platform/CodePages.h"

namespace model {

CConversionState& CConversionState::Instance() {
  static CConversionState state;
  return state;
}

void CConversionState::Start(ConversionMode mode) {
  mode_ = mode;
  messages_.clear();
}

void CConversionState::AddMessage(const std::string& message) {
  messages_.push_back(platform::CodePages::FromAnsi(message));
}

}  // namespace model
