// The piece list behaves as the deque it stands in for when pieces are taken
// off its front, off its back and out of its middle, also once the slots it
// gave up at the front are reclaimed.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

#include "labels/CLabelPiece.h"

namespace {

using markup::LabelPieceList;
using markup::LabelPiecePtr;

std::u16string TextOf(const LabelPiecePtr& piece) {
  if (const auto* text = markup::AsText(piece)) return text->text;
  return markup::AsTag(piece)->tagText;
}

void ExpectSame(const std::deque<LabelPiecePtr>& expected, const LabelPieceList& list) {
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list[i], expected[i]) << "at " << i;
  if (!expected.empty()) {
    EXPECT_EQ(list.front(), expected.front());
    EXPECT_EQ(list.back(), expected.back());
  }
}

TEST(LabelPieceList, EraseMatchesADequeFromEitherSideAndAcrossCompaction) {
  std::deque<LabelPiecePtr> expected;
  LabelPieceList list;
  for (int i = 0; i < 2000; ++i) {
    LabelPiecePtr piece = i % 3 ? LabelPiecePtr(markup::MakeTextPiece(u"t" + std::u16string(1, char16_t(i))))
                                : LabelPiecePtr(markup::MakeInlineTag(u"%s"));
    expected.push_back(piece);
    list.push_back(piece);
  }
  std::mt19937 random(7);
  while (!expected.empty()) {
    // Ranges near the front (as the conversion takes them), at the back and
    // in the middle, of one piece or several.
    const std::size_t size = expected.size();
    const std::size_t from = random() % 3 == 0 ? random() % size : random() % std::min<std::size_t>(size, 3);
    const std::size_t count = 1 + random() % std::min<std::size_t>(size - from, 40);
    const auto returned = list.erase(list.begin() + from, list.begin() + from + count);
    const auto next = expected.erase(expected.begin() + from, expected.begin() + from + count);
    ASSERT_EQ(returned - list.begin(), next - expected.begin());
    if (next != expected.end()) {
      EXPECT_EQ(*returned, *next);
    }
    ExpectSame(expected, list);
  }
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
}

TEST(LabelPieceList, CopiesShareThePiecesAndFrontOperationsWork) {
  LabelPieceList list{markup::MakeTextPiece(u"a"), markup::MakeInlineTag(u"\\n"), markup::MakeTextPiece(u"b")};
  list.erase(list.begin());
  list.push_front(markup::MakeTextPiece(u"z"));
  list.push_front(markup::MakeTextPiece(u"y"));
  const LabelPieceList copy = list;
  EXPECT_EQ(copy, list);
  EXPECT_EQ(copy[0].get(), list[0].get());  // shared, not duplicated
  ASSERT_EQ(copy.size(), 4u);
  EXPECT_EQ(TextOf(copy[0]) + TextOf(copy[1]) + TextOf(copy[2]) + TextOf(copy[3]), u"yz\\nb");

  LabelPieceList moved = std::move(list);
  EXPECT_EQ(moved, copy);
  moved.pop_front();
  moved.resize(2);
  EXPECT_EQ(TextOf(moved[0]) + TextOf(moved[1]), u"z\\n");
}

TEST(LabelPieceList, KindTellsTagsFromTexts) {
  const LabelPiecePtr tag = markup::MakeStartTag("<string id=\"1\">", "string");
  const LabelPiecePtr text = markup::MakeTextPiece(u"x");
  EXPECT_NE(markup::AsTag(tag), nullptr);
  EXPECT_EQ(markup::AsText(tag), nullptr);
  EXPECT_NE(markup::AsText(text), nullptr);
  EXPECT_EQ(markup::AsTag(text), nullptr);
  EXPECT_EQ(markup::AsTag(LabelPiecePtr()), nullptr);
}

}  // namespace
