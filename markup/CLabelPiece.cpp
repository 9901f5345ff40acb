/*
 * Builds the pieces of the markup model and tells their two classes apart. The tag makers differ
 * in the flags they set, and a standalone tag is the one with none.
 */
#include "markup/CLabelPiece.h"

#include "platform/CodePages.h"

namespace markup {

namespace {
std::u16string Wide(std::string_view text) {
  return platform::CodePages::FromAnsi(text);
}
}  // namespace

std::shared_ptr<CTagLabelPiece> MakeStartTag(std::string_view tagText, std::string_view name) {
  return std::make_shared<CTagLabelPiece>(Wide(tagText), Wide(name), true, false, false);
}

std::shared_ptr<CTagLabelPiece> MakeEndTag(std::string_view tagText, std::string_view name) {
  return std::make_shared<CTagLabelPiece>(Wide(tagText), Wide(name), false, true, false);
}

std::shared_ptr<CTagLabelPiece> MakeStandaloneTag(std::string_view tagText, std::string_view name) {
  return std::make_shared<CTagLabelPiece>(Wide(tagText), Wide(name), false, false, false);
}

std::shared_ptr<CTagLabelPiece> MakeInlineTag(std::u16string text) {
  // The copy has to come before the move, since the same text fills both the tag text and the
  // name.
  std::u16string name = text;
  return std::make_shared<CTagLabelPiece>(std::move(text), std::move(name), false, false, true);
}

std::shared_ptr<CTextLabelPiece> MakeTextPiece(std::u16string text) {
  return std::make_shared<CTextLabelPiece>(std::move(text));
}

// A null piece gives nullptr too, so callers can test a list entry without checking it first.
const CTagLabelPiece* AsTag(const CLabelPiece* piece) {
  return dynamic_cast<const CTagLabelPiece*>(piece);
}
const CTextLabelPiece* AsText(const CLabelPiece* piece) {
  return dynamic_cast<const CTextLabelPiece*>(piece);
}

}  // namespace markup
