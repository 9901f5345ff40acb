// The tag checks on piece lists made by hand, for what the whole run cannot
// reach: the tag order check fails first on these lists, and the balance
// check runs only when it passed.

#include <gtest/gtest.h>

#include "host/editor/CReportSink.h"
#include "verifier/CTagChecker.h"

namespace {

using markup::LabelPieceList;

// Pieces with the line of each as its position, from 1.
LabelPieceList Tags(std::initializer_list<std::pair<const char*, char>> tags) {
  LabelPieceList pieces;
  int line = 0;
  for (auto [text, kind] : tags) {
    std::string name(text);
    // The name runs from behind the opening bracket to the first space or closing bracket. A
    // dialog tag with an id gives "dialog"; its end tag gives "/dialog" and keeps the slash, which
    // CTagChecker strips when it looks for the open tag.
    name = name.substr(1, name.find_first_of(" >") - 1);
    std::shared_ptr<markup::CTagLabelPiece> piece =
        kind == 's' ? markup::MakeStartTag(std::string_view(text), name) : markup::MakeEndTag(std::string_view(text), name);
    // Braces evaluate from left to right, so the third value already sees the raised line: the
    // second piece gets 2, 1, 2, 10.
    piece->position = {++line, 1, line, 10};
    pieces.push_back(piece);
  }
  return pieces;
}

// Runs one check against a new sink and returns the line and text of its findings in the order
// sent. It fits checks that fail exactly when they report something; Compare is not one, since it
// reports a lost shortcut without failing.
std::vector<std::pair<int, std::u16string>> Check(bool (verifier::CTagChecker::*check)(const LabelPieceList&),
                                                const LabelPieceList& pieces) {
  // The reporter keeps a plain pointer, so the sink is made first and outlives it.
  frame::ComPtr<host::CReportSink> sink = frame::MakeObject<host::CReportSink>();
  verifier::CFindingReporter reporter(sink.Get());
  verifier::CTagChecker checker(reporter);
  const bool failed = (checker.*check)(pieces);
  std::vector<std::pair<int, std::u16string>> found;
  for (const host::Finding& f : sink->Findings()) found.emplace_back(f.position[0], f.text);
  EXPECT_EQ(failed, !found.empty());
  return found;
}

TEST(TagCheckerTest, ADialogEndTagClosesTheCaptionLeftOpen) {
  auto found = Check(&verifier::CTagChecker::CheckTagBalance,
                   Tags({{"<resources>", 's'},
                         {"<dialogs>", 's'},
                         {"<dialog id=\"1\">", 's'},
                         {"<caption>", 's'},
                         {"</dialog>", 'e'},
                         {"</dialogs>", 'e'},
                         {"</resources>", 'e'}}));
  EXPECT_EQ(found, (std::vector<std::pair<int, std::u16string>>{{4, u"Expected closing tag missing for '<caption>'."}}));
}

// Entering menus after dialogs breaks the group order, and that finding stands on the first tag of
// the document. The second dialogs group is measured against menus, the last one entered, so it is
// a repeat but not out of order.
TEST(TagCheckerTest, MenusAfterDialogsAreReportedOnTheFirstTag) {
  auto found = Check(&verifier::CTagChecker::CheckTagBalance,
                   Tags({{"<resources>", 's'},
                         {"<dialogs>", 's'},
                         {"</dialogs>", 'e'},
                         {"<menus>", 's'},
                         {"</menus>", 'e'},
                         {"<dialogs>", 's'},
                         {"</dialogs>", 'e'},
                         {"</resources>", 'e'}}));
  EXPECT_EQ(found, (std::vector<std::pair<int, std::u16string>>{
                       {1, u"The order of the resources has been modified."},
                       {6, u"The '<dialogs>' resource has been duplicated."}}));
}

// The inner dialog is refused and not kept open, so the one dialog end tag closes the outer
// dialog. The stray caption end tag leaves the open tags as they were.
TEST(TagCheckerTest, AnEndTagWithoutItsStartAndADialogInsideADialog) {
  auto found = Check(&verifier::CTagChecker::CheckTagBalance,
                   Tags({{"<resources>", 's'},
                         {"<dialogs>", 's'},
                         {"<dialog id=\"1\">", 's'},
                         {"<dialog id=\"2\">", 's'},
                         {"</caption>", 'e'},
                         {"</dialog>", 'e'},
                         {"</dialogs>", 'e'},
                         {"</resources>", 'e'}}));
  EXPECT_EQ(found, (std::vector<std::pair<int, std::u16string>>{
                       {4, u"The tag '<dialog id=\"2\">' has been inserted."},
                       {5, u"Expected open tag missing for '</caption>'."}}));
}

TEST(TagCheckerTest, TheOrderCheckPassesOverShortcutTags) {
  frame::ComPtr<host::CReportSink> sink = frame::MakeObject<host::CReportSink>();
  verifier::CFindingReporter reporter(sink.Get());
  verifier::CTagChecker checker(reporter);
  // The shortcut moves the expected side on alone, after which the two item end tags meet.
  LabelPieceList expected = Tags({{"<item id=\"1\">", 's'}, {"<shortcut>", 's'}, {"</item>", 'e'}});
  LabelPieceList actual = Tags({{"<item id=\"1\">", 's'}, {"</item>", 'e'}});
  EXPECT_FALSE(checker.CheckOrder(verifier::StartAndEndTags(expected), verifier::StartAndEndTags(actual), 3));
  LabelPieceList swapped = Tags({{"</item>", 'e'}, {"<item id=\"1\">", 's'}});
  // Both places differ, which gives two findings; the first names the tag wanted and stands on the
  // tag found there.
  EXPECT_TRUE(checker.CheckOrder(verifier::StartAndEndTags(actual), verifier::StartAndEndTags(swapped), 3));
  ASSERT_EQ(sink->Findings().size(), 2u);
  EXPECT_EQ(sink->Findings()[0].text, u"Tag order has been changed. Tag '<item id=\"1\">' was expected.");
  EXPECT_EQ(sink->Findings()[0].position[0], 1);
}

}  // namespace

namespace {

// The unknown tag is reported but still kept open. Its end tag therefore finds it, and the list
// gives one finding instead of two.
TEST(TagCheckerTest, ATagOfNoGroupInsideADialogIsAnUnexpectedSegment) {
  auto found = Check(&verifier::CTagChecker::CheckTagBalance,
                     Tags({{"<resources>", 's'},
                           {"<dialogs>", 's'},
                           {"<dialog id=\"1\">", 's'},
                           {"<picture>", 's'},
                           {"</picture>", 'e'},
                           {"</dialog>", 'e'},
                           {"</dialogs>", 'e'},
                           {"</resources>", 'e'}}));
  EXPECT_EQ(found, (std::vector<std::pair<int, std::u16string>>{{4, u"Unexpected segment has been found."}}));
}

}  // namespace
