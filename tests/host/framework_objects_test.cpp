// The framework objects and the context object.

#include <gtest/gtest.h>

#include "frame/ComObject.h"
#include "host/CContext.h"
#include "host/FrameworkObjectFactory.h"

namespace {

using namespace frame;

// The host's tag, text, property and document information objects are tested here, then the
// context that forwards calls to the host's callbacks. The lending tests follow one slot through
// LendTag or LendText and EndLoan. While the slot is the only holder, its object is refilled in
// place; once somebody else holds it too, the slot gets a new object and the kept one stays as it
// was. EndLoan has to run before the lent buffers change, since it gives a kept object its own
// copy.
TEST(FrameworkObjectsTest, ATagKeepsWhatIsWrittenToIt) {
  ComPtr<ITag> tag = host::NewTag(u"<stringtable>", u"stringtable", true, false, false);
  std::u16string text, name;
  // Each number starts as the opposite of the value expected below, so a getter that writes
  // nothing is caught.
  std::int32_t start = 0, end = 1, isInline = 1;
  tag->get_Text(&text);
  tag->get_Name(&name);
  tag->get_IsStartTag(&start);
  tag->get_IsEndTag(&end);
  tag->get_IsInline(&isInline);
  EXPECT_EQ(text, u"<stringtable>");
  EXPECT_EQ(name, u"stringtable");
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(isInline, 0);
  EXPECT_EQ(tag->get_Text(nullptr), E_POINTER);
}

TEST(FrameworkObjectsTest, ObjectsAnswerOnlyTheirOwnInterfaces) {
  ComPtr<IText> text = host::NewText(u"x");
  EXPECT_TRUE(text.As<IUnknown>());
  EXPECT_FALSE(text.As<ITag>());
  void* object = nullptr;
  EXPECT_EQ(host::CreateFrameworkObject(CLSID{1, 2, 3, {}}, IUnknown::kIid, &object), REGDB_E_CLASSNOTREG);
  ComPtr<IDocumentInformation> information = host::NewDocumentInformation();
  // The non-empty start value proves that the getter writes its result even when that result is
  // empty.
  std::u16string path = u"unset";
  information->get_SourcePath(&path);
  EXPECT_EQ(path, u"") << "a fresh document information object holds nothing";
}

TEST(FrameworkObjectsTest, TheObjectCountFollowsTheReferences) {
  // Compared as a difference, so objects alive elsewhere in the process do not disturb the test.
  long before = CModule::Instance().ObjectCount();
  {
    ComPtr<IProperty> property = host::NewProperty(u"name", u"value");
    // A second reference to the same object: the count rises by one, not by two.
    ComPtr<IProperty> copy = property;
    EXPECT_EQ(CModule::Instance().ObjectCount(), before + 1);
  }
  EXPECT_EQ(CModule::Instance().ObjectCount(), before);
}

TEST(FrameworkObjectsTest, ARefillLeavesAnObjectSomebodyKeptAsItWas) {
  frame::ComPtr<frame::ITag> slot;
  host::LendTag(slot, u"<a>", u"a", true, false, false);
  // A raw pointer adds no reference. A ComPtr here would be a second holder and force LendTag to
  // make a new object.
  frame::ITag* first = slot.Get();
  // Nobody else holds it: the same object carries the next tag.
  host::LendTag(slot, u"</a>", u"a", false, true, false);
  EXPECT_EQ(slot.Get(), first);
  std::int32_t isEnd = 0;
  slot->get_IsEndTag(&isEnd);
  EXPECT_EQ(isEnd, 1);

  // A sink kept it: the next tag comes in a new object, the kept one stays.
  frame::ComPtr<frame::ITag> kept = slot;
  host::LendTag(slot, u"<b>", u"b", true, false, false);
  EXPECT_NE(slot.Get(), kept.Get());
  std::u16string text;
  kept->get_Text(&text);
  EXPECT_EQ(text, u"</a>");
  slot->get_Text(&text);
  EXPECT_EQ(text, u"<b>");

  frame::ComPtr<frame::IText> textSlot;
  host::LendText(textSlot, u"one");
  frame::ComPtr<frame::IText> keptText = textSlot;
  host::LendText(textSlot, u"two");
  keptText->get_Text(&text);
  EXPECT_EQ(text, u"one");
  textSlot->get_Text(&text);
  EXPECT_EQ(text, u"two");
}

TEST(FrameworkObjectsTest, ALentObjectSomebodyKeptTakesItsOwnCopyAtTheEndOfTheLoan) {
  std::u16string text = u"<first>", name = u"first";
  frame::ComPtr<frame::ITag> slot;
  host::LendTag(slot, text, name, true, false, false);
  // Raw again, so the slot stays the only holder through EndLoan and the next loan.
  frame::ITag* object = slot.Get();
  host::EndLoan(slot);
  // Held by the slot alone: lent again in place, and read as lent.
  text = u"<second>";
  name = u"second";
  host::LendTag(slot, text, name, false, true, false);
  EXPECT_EQ(slot.Get(), object);
  std::u16string read;
  slot->get_Text(&read);
  EXPECT_EQ(read, u"<second>");

  // A sink kept it: the end of the loan copies what it refers to, and the
  // sender's buffers may then change.
  frame::ComPtr<frame::ITag> kept = slot;
  host::EndLoan(slot);
  // If the kept object still referred to these strings, the reads below would show the overwritten
  // text.
  text.assign(u"<overwritten>");
  name.assign(u"overwritten");
  host::LendTag(slot, text, name, true, false, false);
  EXPECT_NE(slot.Get(), kept.Get());
  kept->get_Text(&read);
  EXPECT_EQ(read, u"<second>");
  kept->get_Name(&read);
  EXPECT_EQ(read, u"second");
  // The slot now carries a start tag, so an end flag of 1 shows that the flags were kept along
  // with the texts.
  std::int32_t isEnd = 0;
  kept->get_IsEndTag(&isEnd);
  EXPECT_EQ(isEnd, 1);

  std::u16string units = u"one";
  frame::ComPtr<frame::IText> textSlot;
  host::LendText(textSlot, units);
  host::EndLoan(textSlot);
  host::LendText(textSlot, units);
  frame::ComPtr<frame::IText> keptText = textSlot;
  host::EndLoan(textSlot);
  units.assign(u"two");
  keptText->get_Text(&read);
  EXPECT_EQ(read, u"one");
  // A property set while lent is the object's own.
  host::LendText(textSlot, units);
  textSlot->put_Text(u"three");
  units.assign(u"four");
  textSlot->get_Text(&read);
  EXPECT_EQ(read, u"three");
}

TEST(ContextTest, ProgressAndPassOnReachTheHost) {
  std::vector<int> shown;
  std::vector<std::int32_t> passed;
  // Both callbacks capture the vectors by reference. The vectors are declared before the context
  // and so are destroyed after it.
  ComPtr<host::CContext> context = MakeObject<host::CContext>([&](int percent) { shown.push_back(percent); },
                                                              [&](std::int32_t value) {
                                                                passed.push_back(value);
                                                                return value == 7 ? E_FAIL : S_OK;
                                                              });
  context->Progress(0);
  context->Progress(150);
  EXPECT_EQ(shown, (std::vector<int>{0, 100})) << "out-of-range percentages are clamped";
  EXPECT_EQ(context->PassOn(3), S_OK);
  EXPECT_EQ(context->PassOn(7), E_FAIL) << "the host's answer is the caller's";
  // The refused 7 is listed too, because the callback records a value before it answers.
  EXPECT_EQ(passed, (std::vector<std::int32_t>{3, 7}));
}

}  // namespace
