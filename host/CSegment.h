// The framework's segment object, bracketing translated text.
#pragma once

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"

namespace host {

class CSegment final : public frame::ComObject<frame::ISegment> {
 public:
  frame::HRESULT get_Id(std::int32_t* value) override;
  frame::HRESULT put_Id(std::int32_t value) override;

 private:
  std::int32_t id_ = 0;
};

}  // namespace host
