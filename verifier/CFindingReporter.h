// The verification plug-in's side of the host's report sink: every finding
// is one message on the element of the piece it concerns, and the run needs
// to know afterwards whether a check sent anything.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/EditorInterfaces.h"
#include "labels/CLabelPiece.h"

namespace verifier {

/// Levels of the findings.
enum FindingLevel : std::int32_t { kNotice = 1, kWarning = 2, kError = 3 };

using PiecePosition = std::array<std::int32_t, 4>;

class CFindingReporter {
 public:
  explicit CFindingReporter(frame::IReportSink* sink) : sink_(sink) {}

  void Report(const std::u16string& text, std::int32_t level, std::int32_t number, const PiecePosition& at);
  void Report(const std::u16string& text, std::int32_t level, std::int32_t number, const markup::CLabelPiece& at) {
    Report(text, level, number, at.position);
  }

 private:
  frame::IReportSink* sink_;
};

/// `pattern` with each "%s", in turn, replaced by the next of `values`.
std::u16string FormatMessage(std::u16string_view pattern, std::initializer_list<std::u16string_view> values);

}  // namespace verifier
