#include "host/CContext.h"

#include <algorithm>

namespace host {

frame::HRESULT CContext::Progress(std::int32_t percent) {
  // Components report 0 to 100; anything else is clamped rather than refused,
  // as a progress display must never fail a conversion.
  lastProgress_ = std::clamp<std::int32_t>(percent, 0, 100);
  if (progress_) progress_(lastProgress_);
  return frame::S_OK;
}

frame::HRESULT CContext::PassOn(std::int32_t value) {
  return passOn_ ? passOn_(value) : frame::S_OK;
}

}  // namespace host
