// The event filter of backward conversion, shared by the writer and the
// preview writer: which tag and text events become label pieces, with the
// in-text and segment state that decides it.
#pragma once

#include <memory>

#include "frame/FrameworkObjects.h"
#include "labels/CLabelPiece.h"

namespace backward {

class CMarkupEventFilter {
 public:
  /// The piece of a tag event, with the segment and in-text state updated:
  /// a start tag that is not inline ends the segment; a tag that opens
  /// label text starts the text, one that closes it ends it.
  std::shared_ptr<markup::CTagLabelPiece> TagPiece(frame::ITag* tag);
  /// False for a stand-alone inline piece outside label text, which the
  /// list does not keep.
  bool Keeps(const markup::CTagLabelPiece& piece) const;
  /// The piece of a text event inside label text; null for layout text
  /// outside it and for an empty text.
  std::shared_ptr<markup::CLabelPiece> TextPiece(frame::IText* text) const;

  void BeginSegment() { segment_ = true; }
  void EndSegment() { segment_ = false; }
  void Reset() { inText_ = segment_ = false; }

 private:
  bool inText_ = false;
  bool segment_ = false;
};

}  // namespace backward
