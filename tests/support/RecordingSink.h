// An event sink for tests: records every event as one line of text, so that
// tests can compare whole event streams.
#pragma once

#include <string>
#include <vector>

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"

namespace testsupport {

class RecordingSink final : public frame::ComObject<frame::IEvents> {
 public:
  frame::HRESULT Property(frame::IProperty* property) override;
  frame::HRESULT StartOfInput(frame::IDocumentInformation*) override;
  frame::HRESULT EndOfInput() override;
  frame::HRESULT BeginSegment(frame::ISegment*) override;
  frame::HRESULT EndSegment() override;
  frame::HRESULT Text(frame::IText* text) override;
  frame::HRESULT Tag(frame::ITag* tag) override;

  /// "start", "end", "tag S|E|-|I <text>", "text <text>", in order (UTF-8).
  std::vector<std::string> events;
  /// The status Tag and Text answer with.
  frame::HRESULT answer = frame::S_OK;
};

}  // namespace testsupport
