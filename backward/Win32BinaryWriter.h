// The backward-conversion component: the host initialises it with the
// target path and language, streams the translated markup into its event
// sink and calls Write until the conversion has run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "backward/CMarkupEventFilter.h"
#include "backward/CResourceWriter.h"
#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"
#include "image/CResourceParserImpl.h"

namespace backward {

class Win32BinaryWriter final : public frame::ComObject<frame::IEvents, frame::IFileWriter, frame::IWin32BinaryWriter,
                                                        frame::ISupportErrorInfo, frame::IConversionReport,
                                                        frame::IConversionOutcome> {
 public:
  // IEvents
  frame::HRESULT Property(frame::IProperty* property) override;
  frame::HRESULT StartOfInput(frame::IDocumentInformation* information) override;
  frame::HRESULT EndOfInput() override;
  frame::HRESULT BeginSegment(frame::ISegment* segment) override;
  frame::HRESULT EndSegment() override;
  frame::HRESULT Text(frame::IText* text) override;
  frame::HRESULT Tag(frame::ITag* tag) override;

  // IFileWriter
  /// `sourceLanguage` other than frame::kEveryLanguage converts only the
  /// resources under it and under the neutral language, leaving the others
  /// as they are; `options` may ask to keep the source resources
  /// (frame::kWriteKeepSource).
  frame::HRESULT Initialize(const std::u16string& targetPath, std::int32_t sourceLanguage, std::int32_t targetLanguage,
                            std::int32_t options, std::int32_t, frame::IContext* context,
                            frame::IEvents** ownSink) override;
  frame::HRESULT Configure(std::int32_t, std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Notify(std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Write(std::int32_t value) override;
  frame::HRESULT Finish() override { return frame::S_OK; }

  frame::HRESULT InterfaceSupportsErrorInfo(const frame::IID& iid) override;
  frame::HRESULT GetReport(std::u16string* report) override;
  frame::HRESULT GetOutcome(std::u16string* targetPath, std::int32_t* resourcesWritten) override;

  /// The conversion context; its report holds the alerts and warnings.
  const CResourceWriter& Context() const { return writer_; }

 private:
  frame::HRESULT Fail(std::string_view description, frame::HRESULT code);
  frame::HRESULT Fail(std::u16string_view description, frame::HRESULT code);
  frame::HRESULT PassOn(std::int32_t value);

  std::int64_t initialiseStart_ = 0;
  std::int64_t writeStart_ = 0;
  std::int64_t writeEnd_ = 0;
  frame::ComPtr<frame::IContext> context_;
  CResourceWriter writer_;
  image::CResourceParserImpl reader_;
  CMarkupEventFilter filter_;
  bool documentStarted_ = false;
  bool endOfInput_ = false;
  bool modelBuilt_ = false;
  bool converted_ = false;
  std::string accessFailure_;
};

frame::HRESULT CreateWin32BinaryWriter(const frame::IID& iid, void** object);

}  // namespace backward
