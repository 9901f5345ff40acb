/*
 * Keeps the findings in one vector, in order of arrival, and addresses them by zero-based
 * position, so a count or index a caller holds is good only until the next removal.
 */
#include "host/editor/CReportSink.h"

namespace host {

using frame::HRESULT;

HRESULT CReportSink::AddMessage(const std::u16string& text, std::int32_t, std::int32_t level, std::int32_t number,
                                std::int32_t, std::int32_t startLine, std::int32_t startColumn, std::int32_t endLine,
                                std::int32_t endColumn, std::int32_t, std::int32_t, std::int32_t* cookie) {
  findings_.push_back({text, level, number, {startLine, startColumn, endLine, endColumn}});
  // The cookie is the count after the append: the first finding gets 1, though its index is 0.
  if (cookie) *cookie = static_cast<std::int32_t>(findings_.size());
  return frame::S_OK;
}

HRESULT CReportSink::get_MessageCount(std::int32_t* count) {
  if (!count) return frame::E_POINTER;
  *count = static_cast<std::int32_t>(findings_.size());
  return frame::S_OK;
}

HRESULT CReportSink::GetMessage(std::int32_t index, std::u16string* text, std::int32_t* location1,
                                std::int32_t* location2, std::int32_t* rank) {
  if (index < 0 || static_cast<std::size_t>(index) >= findings_.size()) return frame::E_INVALIDARG;
  const Finding& finding = findings_[static_cast<std::size_t>(index)];
  // Null out parameters are skipped, so a caller can ask for the rank alone.
  if (text) *text = finding.text;
  if (location1) *location1 = finding.position[0];
  if (location2) *location2 = finding.position[1];
  if (rank) *rank = finding.number;
  return frame::S_OK;
}

HRESULT CReportSink::RemoveMessage(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= findings_.size()) return frame::E_INVALIDARG;
  // Later findings move down by one: after removing index 1 of three, the former index 2 answers
  // to 1.
  findings_.erase(findings_.begin() + index);
  return frame::S_OK;
}

}  // namespace host
