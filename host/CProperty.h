// The framework's property object: a named value carried by the event stream.
#pragma once

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"

namespace host {

class CProperty final : public frame::ComObject<frame::IProperty> {
 public:
  frame::HRESULT get_Name(std::u16string* value) override;
  frame::HRESULT put_Name(const std::u16string& value) override;
  frame::HRESULT get_Value(std::u16string* value) override;
  frame::HRESULT put_Value(const std::u16string& value) override;

 private:
  std::u16string name_;
  std::u16string value_;
};

}  // namespace host
