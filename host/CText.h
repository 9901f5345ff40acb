// The framework's text object: a run of markup text.
#pragma once

#include <string>
#include <utility>

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"

namespace host {

class CText final : public frame::ComObject<frame::IText> {
 public:
  CText() = default;
  explicit CText(std::u16string text) : text_(std::move(text)) {}

  frame::HRESULT get_Text(std::u16string* value) override;
  frame::HRESULT put_Text(const std::u16string& value) override;

 private:
  std::u16string text_;
};

}  // namespace host
