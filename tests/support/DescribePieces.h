// For tests: a list of label pieces as one line, "S<tag>" start, "E<tag>"
// end, "I<tag>" inline tag, "-<tag>" stand-alone tag, "T[text]" text,
// joined by "|".
#pragma once

#include <string>

#include "labels/CLabelPiece.h"
#include "platform/CodePages.h"

namespace testsupport {

inline std::string DescribePieces(const markup::LabelPieceList& pieces) {
  std::string out;
  for (const markup::LabelPiecePtr& piece : pieces) {
    if (!out.empty()) out += "|";
    if (const auto* tag = markup::AsTag(piece))
      out += (tag->IsInline() ? "I" : tag->IsStart() ? "S" : tag->IsEnd() ? "E" : "-") +
             platform::CodePages::ToUtf8(tag->tagText);
    else if (const auto* text = markup::AsText(piece))
      out += "T[" + platform::CodePages::ToUtf8(text->text) + "]";
  }
  return out;
}

}  // namespace testsupport
