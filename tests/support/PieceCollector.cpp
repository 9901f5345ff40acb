#include "tests/support/PieceCollector.h"

#include "forward/Win32BinaryParser.h"
#include "labels/TagTests.h"

namespace testsupport {

frame::HRESULT PieceCollector::Text(frame::IText* text) {
  if (!inLabel_) return frame::S_OK;
  std::u16string value;
  text->get_Text(&value);
  pieces.push_back(markup::MakeTextPiece(value));
  return frame::S_OK;
}

frame::HRESULT PieceCollector::Tag(frame::ITag* tag) {
  std::u16string text, name;
  std::int32_t start = 0, end = 0, isInline = 0;
  tag->get_Text(&text);
  tag->get_Name(&name);
  tag->get_IsStartTag(&start);
  tag->get_IsEndTag(&end);
  tag->get_IsInline(&isInline);
  auto piece = std::make_shared<markup::CTagLabelPiece>(text, name, start != 0, end != 0, isInline != 0);
  // Inline tags return before the flag is touched, so none of them can open or close label text.
  if (isInline) {
    if (inLabel_) pieces.push_back(piece);
    return frame::S_OK;
  }
  if (start && markup::IsTextStartTag(*piece)) inLabel_ = true;
  if (end && markup::IsTextEndTag(*piece)) inLabel_ = false;
  pieces.push_back(piece);  // start, end and stand-alone tags such as <separator/>
  return frame::S_OK;
}

markup::LabelPieceList CollectPieces(const std::string& binary) {
  frame::ComPtr<PieceCollector> collector = frame::MakeObject<PieceCollector>();
  frame::ComPtr<forward::Win32BinaryParser> parser = frame::MakeObject<forward::Win32BinaryParser>();
  // Each char becomes one UTF-16 unit, so the path must be ASCII.
  std::u16string path(binary.begin(), binary.end());
  // If Initialize fails, nothing is parsed and the list stays empty.
  if (frame::Succeeded(parser->Initialize(path, 0, 0, 0, 0, nullptr, collector.Get()))) parser->Parse(0);
  return collector->pieces;
}

}  // namespace testsupport
