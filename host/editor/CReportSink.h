// The editor's report sink: it collects the findings of a verification in
// the order they come, answers the removal of repeated findings (the text,
// the place and the rank number of each), and hands them to whoever shows
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ComObject.h"
#include "frame/EditorInterfaces.h"
#include "host/editor/CEditorDocument.h"

namespace host {

/// One finding: its text, level (3 error, 2 warning, 1 notice), number and
/// the place of the element it concerns.
struct Finding {
  std::u16string text;
  std::int32_t level = 0;
  std::int32_t number = 0;
  ElementPosition position{};
  bool operator==(const Finding&) const = default;
};

class CReportSink final : public frame::ComObject<frame::IReportSink> {
 public:
  frame::HRESULT AddMessage(const std::u16string& text, std::int32_t, std::int32_t level, std::int32_t number,
                            std::int32_t, std::int32_t startLine, std::int32_t startColumn, std::int32_t endLine,
                            std::int32_t endColumn, std::int32_t, std::int32_t, std::int32_t* cookie) override;
  frame::HRESULT get_MessageCount(std::int32_t* count) override;
  /// The location values are the start line and column; the rank is the
  /// message number.
  frame::HRESULT GetMessage(std::int32_t index, std::u16string* text, std::int32_t* location1,
                            std::int32_t* location2, std::int32_t* rank) override;
  frame::HRESULT RemoveMessage(std::int32_t index) override;

  const std::vector<Finding>& Findings() const { return findings_; }

 private:
  std::vector<Finding> findings_;
};

}  // namespace host
