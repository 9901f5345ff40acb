// An event sink that prints every event as one JSON object per line, for
// `quorvane events`.
#pragma once

#include <cstdio>

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"

namespace cli {

class JsonLinesSink final : public frame::ComObject<frame::IEvents> {
 public:
  explicit JsonLinesSink(std::FILE* stream) : stream_(stream) {}

  frame::HRESULT Property(frame::IProperty* property) override;
  frame::HRESULT StartOfInput(frame::IDocumentInformation* information) override;
  frame::HRESULT EndOfInput() override;
  frame::HRESULT BeginSegment(frame::ISegment* segment) override;
  frame::HRESULT EndSegment() override;
  frame::HRESULT Text(frame::IText* text) override;
  frame::HRESULT Tag(frame::ITag* tag) override;

 private:
  frame::HRESULT Line(const std::string& json);
  std::FILE* stream_;
};

}  // namespace cli
