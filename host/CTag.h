// The framework's tag object: one markup tag with its text, name and flags.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"

namespace host {

class CTag final : public frame::ComObject<frame::ITag> {
 public:
  CTag() = default;
  /// A tag of these values, as an event is sent in.
  CTag(std::u16string text, std::u16string name, bool isStart, bool isEnd, bool isInline)
      : text_(std::move(text)), name_(std::move(name)), isEnd_(isEnd ? 1 : 0), isStart_(isStart ? 1 : 0),
        isInline_(isInline ? 1 : 0) {}

  frame::HRESULT get_Text(std::u16string* value) override;
  frame::HRESULT put_Text(const std::u16string& value) override;
  frame::HRESULT get_Name(std::u16string* value) override;
  frame::HRESULT put_Name(const std::u16string& value) override;
  frame::HRESULT get_IsEndTag(std::int32_t* value) override;
  frame::HRESULT put_IsEndTag(std::int32_t value) override;
  frame::HRESULT get_IsStartTag(std::int32_t* value) override;
  frame::HRESULT put_IsStartTag(std::int32_t value) override;
  frame::HRESULT get_IsInline(std::int32_t* value) override;
  frame::HRESULT put_IsInline(std::int32_t value) override;

 private:
  std::u16string text_;
  std::u16string name_;
  std::int32_t isEnd_ = 0;
  std::int32_t isStart_ = 0;
  std::int32_t isInline_ = 0;
};

}  // namespace host
