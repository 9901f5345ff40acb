// The forward-conversion component: the host initialises it with a source
// binary and its event sink, and Parse sends the binary's whole markup
// document, reporting progress on the way.
#pragma once

#include <cstdint>

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"
#include "image/CResourceParserImpl.h"

namespace forward {

class Win32BinaryParser final
    : public frame::ComObject<frame::IFileParser, frame::IWin32BinaryParser, frame::ISupportErrorInfo> {
 public:
  Win32BinaryParser();

  /// `sourceLanguage` other than frame::kEveryLanguage extracts only the
  /// resources under it and under the neutral language.
  frame::HRESULT Initialize(const std::u16string& sourcePath, std::int32_t sourceLanguage, std::int32_t, std::int32_t,
                            std::int32_t, frame::IContext* context, frame::IEvents* sink) override;
  frame::HRESULT Configure(std::int32_t, std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Notify(std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Parse(std::int32_t) override;
  frame::HRESULT Finish() override { return frame::S_OK; }

  frame::HRESULT InterfaceSupportsErrorInfo(const frame::IID& iid) override;

  /// The reader; for tests and the host's diagnostics.
  const image::CResourceParserImpl& Reader() const { return reader_; }

 private:
  frame::HRESULT Fail(std::string_view description, frame::HRESULT code);

  std::int64_t initTime_ = 0;
  std::int64_t parseStartTime_ = 0;
  std::int64_t parseEndTime_ = 0;
  float elapsedSeconds_ = 0;
  frame::ComPtr<frame::IEvents> sink_;
  image::CResourceParserImpl reader_;
};

/// The class factory's creator of the component.
frame::HRESULT CreateWin32BinaryParser(const frame::IID& iid, void** object);

}  // namespace forward
