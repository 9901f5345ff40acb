// The framework's text object: a run of markup text.
#pragma once

#include <string>
#include <string_view>

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"
#include "host/PropertyAccess.h"

namespace host {

class CText final : public frame::ComObject<frame::IText> {
 public:
  frame::HRESULT get_Text(std::u16string* value) override;
  frame::HRESULT put_Text(const std::u16string& value) override;
  /// The text, for the refill of an event object, only lent until Keep
  /// (see PropertyUnits).
  void Lend(std::u16string_view text) { text_.Lend(text); }
  void Keep() { text_.Keep(); }
  /// The text as it is held, for the host's own reading of an event.
  std::u16string_view TextUnits() const { return text_.View(); }

 private:
  PropertyUnits text_;
};

}  // namespace host
