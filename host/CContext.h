// The host's context object of one conversion: Progress drives the
// progress display, PassOn hands a writer's Write value back to the host.
#pragma once

#include <functional>

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"

namespace host {

class CContext final : public frame::ComObject<frame::IContext> {
 public:
  using ProgressHandler = std::function<void(int percent)>;
  using PassOnHandler = std::function<frame::HRESULT(std::int32_t value)>;

  CContext(ProgressHandler progress, PassOnHandler passOn)
      : progress_(std::move(progress)), passOn_(std::move(passOn)) {}

  frame::HRESULT Progress(std::int32_t percent) override;
  frame::HRESULT PassOn(std::int32_t value) override;

  /// The last percentage reported, -1 before the first.
  int LastProgress() const { return lastProgress_; }

 private:
  ProgressHandler progress_;
  PassOnHandler passOn_;
  int lastProgress_ = -1;
};

}  // namespace host
