// The interactive parser: a filter component in the host's chain of event
// sinks. It hands every event of a markup document on to the next sink,
// giving tags their canonical names, taking the start flag off separators
// and splitting inline pieces at their special characters.
#pragma once

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"

namespace forward {

class Win32BinaryInteractiveParser final
    : public frame::ComObject<frame::IEvents, frame::IFilterComponent, frame::IWin32BinaryInteractiveParser> {
 public:
  // IFilterComponent
  frame::HRESULT Initialize(std::int32_t, std::int32_t, std::int32_t, frame::IContext* context, frame::IEvents* next,
                            frame::IEvents** ownSink) override;
  frame::HRESULT Configure(std::int32_t, std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Notify(std::int32_t) override { return frame::S_OK; }
  frame::HRESULT Write(std::int32_t value) override;
  frame::HRESULT Finish() override { return frame::S_OK; }

  // IEvents
  frame::HRESULT Property(frame::IProperty* property) override;
  frame::HRESULT StartOfInput(frame::IDocumentInformation* information) override;
  frame::HRESULT EndOfInput() override;
  frame::HRESULT BeginSegment(frame::ISegment* segment) override;
  frame::HRESULT EndSegment() override;
  frame::HRESULT Text(frame::IText* text) override;
  frame::HRESULT Tag(frame::ITag* tag) override;

  /// The canonical name of a tag with `text`: the first word of the markup
  /// vocabulary that occurs in it, or the whole text.
  static std::u16string CanonicalName(const std::u16string& text);

 private:
  frame::ComPtr<frame::IContext> context_;
  frame::ComPtr<frame::IEvents> next_;
};

frame::HRESULT CreateWin32BinaryInteractiveParser(const frame::IID& iid, void** object);

}  // namespace forward
