// The memory of tag test answers: a text asked again is answered as the
// test answered it, without the test while it is kept, whatever texts came
// in between; a text that differs in any unit, or in length, is tested.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/document/TagAnswerMemo.h"

namespace {

TEST(TagAnswerMemoTest, AnswersAsTheTestAndTestsEachTextOnceWhileItIsKept) {
  // Texts that differ only in one unit (first, middle, last), in length by
  // one, at the lengths where the memo stops keeping texts, and empty.
  std::vector<std::u16string> texts = {u"",
                                       u"<b>",
                                       u"<ab>",
                                       u"<abc>",
                                       u"<string id=\"1\">",
                                       u"<string id=\"2\">",
                                       u"<string id=\"12\">",
                                       u"[string id=\"1\">",
                                       u"<string id=\"1\"]",
                                       u"<strinG id=\"1\">",
                                       std::u16string(59, u'x') + u">",
                                       std::u16string(60, u'x') + u">",
                                       std::u16string(60, u'x') + u"]"};
  // The answer of each text: whether its last unit is '>'.
  std::map<std::u16string, int> tested;
  auto test = [&](std::u16string_view text) {
    ++tested[std::u16string(text)];
    return !text.empty() && text.back() == u'>';
  };
  host::TagAnswerMemo memo;
  for (int round = 0; round < 3; ++round) {
    for (const std::u16string& text : texts) {
      const bool answer = !text.empty() && text.back() == u'>';
      const bool kept = text.size() >= 5 && text.size() <= 60;
      const int before = tested[text];
      EXPECT_EQ(memo.Answer(text, test), answer) << round;
      EXPECT_EQ(memo.Answer(text, test), answer) << round;
      // Asked twice in a row: a kept text is tested once at most (once when
      // new), one too short or too long both times.
      const int now = tested[text] - before;
      if (!kept)
        EXPECT_EQ(now, 2) << text.size();
      else if (round == 0)
        EXPECT_EQ(now, 1) << text.size();
      else
        EXPECT_LE(now, 1) << text.size();
    }
  }
}

TEST(TagAnswerMemoTest, ManyTextsOfOneShapeAreAnsweredRightAfterPushingEachOtherOut) {
  host::TagAnswerMemo memo;
  auto isEven = [](std::u16string_view text) { return (text[text.size() - 3] - u'0') % 2 == 0; };
  for (int round = 0; round < 2; ++round)
    for (int id = 0; id < 5000; ++id) {
      std::u16string text = u"<string id=\"";
      for (int place : {1000, 100, 10, 1}) text += static_cast<char16_t>(u'0' + id / place % 10);
      text += u"\">";
      ASSERT_EQ(memo.Answer(text, isEven), id % 2 == 0) << id;
    }
}

}  // namespace
