// Label pieces, the common currency of the markup model: runs of plain text
// the translator edits, and tags (group and element tags, and inline tags
// for placeholders, escapes, hotkey markers and shortcut separators).
// Resource models own lists of pieces; copying a list shares the pieces.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace markup {

class CLabelPiece {
 public:
  virtual ~CLabelPiece() = default;
  /// Set and used only by the verification plug-in.
  std::array<std::int32_t, 4> position{};
};

class CTextLabelPiece final : public CLabelPiece {
 public:
  explicit CTextLabelPiece(std::u16string text) : text(std::move(text)) {}
  std::u16string text;
  /// 1 when the text belongs to a translated segment.
  std::int32_t segmentText = 0;
};

class CTagLabelPiece final : public CLabelPiece {
 public:
  CTagLabelPiece(std::u16string tagText, std::u16string name, bool isStart, bool isEnd, bool isInline)
      : name(std::move(name)),
        tagText(std::move(tagText)),
        endFlag(isEnd ? 1 : 0),
        startFlag(isStart ? 1 : 0),
        inlineFlag(isInline ? 1 : 0) {}

  std::u16string name;     // bare tag name; for an inline tag the tag text
  std::u16string tagText;  // the tag as written
  std::int32_t endFlag;
  std::int32_t startFlag;
  std::int32_t inlineFlag;

  bool IsStart() const { return startFlag != 0; }
  bool IsEnd() const { return endFlag != 0; }
  bool IsInline() const { return inlineFlag != 0; }
  bool IsStandalone() const { return !IsStart() && !IsEnd() && !IsInline(); }
};

using LabelPiecePtr = std::shared_ptr<CLabelPiece>;
/// An ordered list of references to pieces. A deque, because the backward
/// conversion takes each resource's pieces off the front of the list.
using LabelPieceList = std::deque<LabelPiecePtr>;

// The piece constructors every kind uses. Narrow texts are converted with
// the thread's ANSI code page.
std::shared_ptr<CTagLabelPiece> MakeStartTag(std::string_view tagText, std::string_view name);
std::shared_ptr<CTagLabelPiece> MakeEndTag(std::string_view tagText, std::string_view name);
std::shared_ptr<CTagLabelPiece> MakeStandaloneTag(std::string_view tagText, std::string_view name);
std::shared_ptr<CTagLabelPiece> MakeInlineTag(std::u16string text);
std::shared_ptr<CTextLabelPiece> MakeTextPiece(std::u16string text);

/// The piece as a tag or text, or nullptr when it is the other class.
const CTagLabelPiece* AsTag(const CLabelPiece* piece);
const CTextLabelPiece* AsText(const CLabelPiece* piece);
inline const CTagLabelPiece* AsTag(const LabelPiecePtr& piece) {
  return AsTag(piece.get());
}
inline const CTextLabelPiece* AsText(const LabelPiecePtr& piece) {
  return AsText(piece.get());
}

}  // namespace markup
