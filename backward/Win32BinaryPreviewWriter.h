// The preview component: the host streams the translated markup into it as
// into the writer, with a "Cursor Position" property where the editor's
// cursor stands; the preview writer finds the dialog or menu around the
// cursor, converts the whole binary in preview mode into its target file
// and starts the previewer on that one resource.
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

class Win32BinaryPreviewWriter final
    : public frame::ComObject<frame::IEvents, frame::IPreviewFileWriter, frame::IWin32BinaryPreviewWriter,
                              frame::ISupportErrorInfo, frame::IConversionReport, frame::IPreviewLaunch> {
 public:
  // IEvents
  frame::HRESULT Property(frame::IProperty* property) override;
  frame::HRESULT StartOfInput(frame::IDocumentInformation* information) override;
  frame::HRESULT EndOfInput() override;
  frame::HRESULT BeginSegment(frame::ISegment* segment) override;
  frame::HRESULT EndSegment() override;
  frame::HRESULT Text(frame::IText* text) override;
  frame::HRESULT Tag(frame::ITag* tag) override;

  // IPreviewFileWriter
  frame::HRESULT Initialize(const std::u16string& targetPath, std::int32_t, std::int32_t targetLanguage, std::int32_t,
                            std::int32_t, frame::IContext* context, frame::VARIANT_BOOL dual,
                            frame::IEvents** ownSink) override;
  frame::HRESULT Configure(std::int32_t, std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Notify(std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Write(std::int32_t value) override;
  frame::HRESULT Finish() override { return frame::S_OK; }
  frame::HRESULT GetPath(std::u16string* path) override;
  frame::HRESULT IsAvailable(frame::VARIANT_BOOL* available) override;

  frame::HRESULT InterfaceSupportsErrorInfo(const frame::IID& iid) override;
  frame::HRESULT GetReport(std::u16string* report) override;
  frame::HRESULT GetLaunchFailure(std::u16string* failure) override;

 private:
  frame::HRESULT Fail(std::string_view description, frame::HRESULT code);
  frame::HRESULT Fail(std::u16string_view description, frame::HRESULT code);
  frame::HRESULT PassOn(std::int32_t value);
  /// Clears the preview-possible flag, ends the input and keeps `message`.
  void Refuse(const char* message);
  /// The cursor tracking of one collected or discarded tag piece.
  void TrackCursor(const markup::CTagLabelPiece& piece);
  void Preview();

  frame::ComPtr<frame::IContext> context_;
  CResourceWriter writer_;
  image::CResourceParserImpl reader_;
  CMarkupEventFilter filter_;
  std::u16string targetPath_;
  std::int32_t targetLanguage_ = 0;
  std::int32_t sideReference_ = 0;
  bool dual_ = false;
  bool cursor_ = false;
  bool cursorPassed_ = false;
  std::uint16_t rememberedKind_ = 0;
  std::string rememberedId_;
  bool previewPossible_ = true;
  std::u16string previewMessage_;
  bool documentStarted_ = false;
  bool endOfInput_ = false;
  bool modelBuilt_ = false;
  bool converted_ = false;
  std::string accessFailure_;
  std::u16string launchFailure_;
};

frame::HRESULT CreateWin32BinaryPreviewWriter(const frame::IID& iid, void** object);

}  // namespace backward
