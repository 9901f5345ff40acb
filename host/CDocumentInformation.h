// The framework's document information object, sent with StartOfInput.
#pragma once

#include "frame/ComObject.h"
#include "frame/FrameworkObjects.h"

namespace host {

// Holds the values between the sender that puts them and the sinks that get them. Nothing ties the
// fields together, so setters may be called in any order.
class CDocumentInformation final : public frame::ComObject<frame::IDocumentInformation> {
 public:
  frame::HRESULT get_SourcePath(std::u16string* value) override;
  frame::HRESULT put_SourcePath(const std::u16string& value) override;
  frame::HRESULT get_TargetPath(std::u16string* value) override;
  frame::HRESULT put_TargetPath(const std::u16string& value) override;
  frame::HRESULT get_SourceLanguage(std::int32_t* value) override;
  frame::HRESULT put_SourceLanguage(std::int32_t value) override;
  frame::HRESULT get_TargetLanguage(std::int32_t* value) override;
  frame::HRESULT put_TargetLanguage(std::int32_t value) override;

 private:
  std::u16string sourcePath_;
  std::u16string targetPath_;
  // Numbers need an explicit start value, unlike the strings, which start empty; 0 is what a
  // getter reads before the first put.
  std::int32_t sourceLanguage_ = 0;
  std::int32_t targetLanguage_ = 0;
};

}  // namespace host
