// For backward conversion tests: collects the label pieces a writer's event
// filter would collect from a markup event stream: every tag but inline ones
// outside label text, and inside label text the texts; layout text is dropped.
#pragma once

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"
#include "labels/CLabelPiece.h"

namespace testsupport {

class PieceCollector final : public frame::ComObject<frame::IEvents> {
 public:
  frame::HRESULT Property(frame::IProperty*) override { return frame::S_OK; }
  frame::HRESULT StartOfInput(frame::IDocumentInformation*) override { return frame::S_OK; }
  frame::HRESULT EndOfInput() override { return frame::S_OK; }
  frame::HRESULT BeginSegment(frame::ISegment*) override { return frame::S_OK; }
  frame::HRESULT EndSegment() override { return frame::S_OK; }
  frame::HRESULT Text(frame::IText* text) override;
  frame::HRESULT Tag(frame::ITag* tag) override;

  markup::LabelPieceList pieces;

 private:
  bool inLabel_ = false;
};

/// The collected pieces of `binary`'s markup (parsed in process).
markup::LabelPieceList CollectPieces(const std::string& binary);

}  // namespace testsupport
