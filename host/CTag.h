// The framework's tag object: one markup tag with its text, name and flags.
#pragma once

#include <string>
#include <string_view>

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"
#include "host/PropertyAccess.h"

namespace host {

class CTag final : public frame::ComObject<frame::ITag> {
 public:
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
  /// Every property at once, for the refill of an event object, the texts
  /// only lent until Keep (see PropertyUnits).
  void Lend(std::u16string_view text, std::u16string_view name, bool isStart, bool isEnd, bool isInline) {
    text_.Lend(text);
    name_.Lend(name);
    isStart_ = isStart ? 1 : 0;
    isEnd_ = isEnd ? 1 : 0;
    isInline_ = isInline ? 1 : 0;
  }
  void Keep() {
    text_.Keep();
    name_.Keep();
  }
  /// The properties as they are held, for the host's own reading of an
  /// event it was given.
  std::u16string_view TextUnits() const { return text_.View(); }
  std::u16string_view NameUnits() const { return name_.View(); }
  bool StartFlag() const { return isStart_ != 0; }
  bool EndFlag() const { return isEnd_ != 0; }
  bool InlineFlag() const { return isInline_ != 0; }

 private:
  PropertyUnits text_;
  PropertyUnits name_;
  std::int32_t isEnd_ = 0;
  std::int32_t isStart_ = 0;
  std::int32_t isInline_ = 0;
};

}  // namespace host
