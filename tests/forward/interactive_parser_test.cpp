// The interactive parser through its interfaces: names, separators, the
// split of inline pieces, properties, and every other event handed on.

#include <gtest/gtest.h>

#include "forward/Win32BinaryInteractiveParser.h"
#include "host/CContext.h"
#include "host/FrameworkObjectFactory.h"
#include "tests/support/RecordingSink.h"

namespace {

using namespace frame;
using forward::Win32BinaryInteractiveParser;

// The parser between two recorders: events sent into `own` come out in `next`, and values given to
// `Write` arrive in `passedOn`. The members are initialised in the order they are declared, and
// the filter needs `next` and `context` to exist when the constructor body connects them.
struct Chain {
  ComPtr<testsupport::RecordingSink> next = MakeObject<testsupport::RecordingSink>();
  std::vector<std::int32_t> passedOn;
  // The callback holds `this`, so a `Chain` has to stay where it was built; a copy would go on
  // recording into the original's `passedOn`.
  ComPtr<host::CContext> context = MakeObject<host::CContext>(nullptr, [this](std::int32_t v) {
    passedOn.push_back(v);
    return E_FAIL;  // not the component's concern
  });
  ComPtr<Win32BinaryInteractiveParser> filter = MakeObject<Win32BinaryInteractiveParser>();
  ComPtr<IEvents> own;
  // A constructor cannot use `ASSERT_EQ`, which returns from the function, so a failed connection
  // is reported but does not stop the test.
  Chain() { EXPECT_EQ(filter->Initialize(0, 0, 0, context.Get(), next.Get(), own.Put()), S_OK); }
};

// One tag sent in and the tags that must come out. `expected` and `names` run in parallel, with
// one entry for each tag that reaches the next sink.
struct TagCase {
  const char16_t* text;
  bool start, end, isInline;
  std::vector<std::string> expected;  // the next sink's tag events, "form text" (name checked separately)
  std::vector<std::string> names;
};

class InteractiveTagTest : public testing::TestWithParam<TagCase> {};

// Sends one tag through a fresh parser and compares form, text and name of everything that comes
// out.
TEST_P(InteractiveTagTest, TagsGoOnNamedOrSplit) {
  const TagCase& c = GetParam();
  // Names are recorded through a second look at the object after each call.
  struct NameSink final : ComObject<IEvents> {
    // Only tags are sent in this test; the other events are here because the interface demands
    // them.
    HRESULT Property(IProperty*) override { return S_OK; }
    HRESULT StartOfInput(IDocumentInformation*) override { return S_OK; }
    HRESULT EndOfInput() override { return S_OK; }
    HRESULT BeginSegment(ISegment*) override { return S_OK; }
    HRESULT EndSegment() override { return S_OK; }
    HRESULT Text(IText*) override { return S_OK; }
    HRESULT Tag(ITag* tag) override {
      // Text and name are copied during the call. The parser hands on the same tag object for
      // every piece of a split, so a stored pointer would show only its last state.
      std::u16string text, name;
      std::int32_t start = 0, end = 0, isInline = 0;
      tag->get_Text(&text);
      tag->get_Name(&name);
      tag->get_IsStartTag(&start);
      tag->get_IsEndTag(&end);
      tag->get_IsInline(&isInline);
      // Inline outranks start and start outranks end, so one letter does not show every flag: the
      // inline separator gives "I" whatever its start flag is. "-" means that none of the three is
      // set, as with a separator that is not inline.
      const char* form = isInline ? "I" : start ? "S" : end ? "E" : "-";
      events.push_back(std::string(form) + " " + std::string(text.begin(), text.end()));
      names.push_back(std::string(name.begin(), name.end()));
      return E_FAIL;  // a failing next sink is not reported
    }
    std::vector<std::string> events, names;
  };
  ComPtr<NameSink> sink = MakeObject<NameSink>();
  ComPtr<Win32BinaryInteractiveParser> filter = MakeObject<Win32BinaryInteractiveParser>();
  ComPtr<IEvents> own;
  // No context is given, as handling tags works without one.
  ASSERT_EQ(filter->Initialize(0, 0, 0, nullptr, sink.Get(), own.Put()), S_OK);
  // The second argument, "original", turns up in none of the expected names: each tag leaves with
  // the element word that was found in it or, where none was, with its own text as the name.
  ComPtr<ITag> tag = host::NewTag(c.text, u"original", c.start, c.end, c.isInline);
  EXPECT_EQ(own->Tag(tag.Get()), S_OK);
  EXPECT_EQ(sink->events, c.expected);
  EXPECT_EQ(sink->names, c.names);
}

// In "%1+%2" the first "%" starts a piece, and "+" and the second "%" each start another, giving
// three. The exception for doubled characters covers a text of exactly two: "%%%" falls apart into
// three tags. An inline text that begins with "<" is not split whatever it contains, and an empty
// one still gives one tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, InteractiveTagTest,
    testing::Values(TagCase{u"<stringtable>", true, false, false, {"S <stringtable>"}, {"stringtable"}},
                    TagCase{u"<menus>", true, false, false, {"S <menus>"}, {"menus"}},
                    TagCase{u"<menu id=\"1\">", true, false, false, {"S <menu id=\"1\">"}, {"menu"}},
                    // "menu" comes before "dialog": a dialog whose attributes hold the word.
                    TagCase{u"<dialog id=\"mainmenu\">", true, false, false, {"S <dialog id=\"mainmenu\">"}, {"menu"}},
                    TagCase{u"</dialog>", false, true, false, {"E </dialog>"}, {"dialog"}},
                    TagCase{u"<item id=\"5\">", true, false, false, {"S <item id=\"5\">"}, {"item"}},
                    TagCase{u"<productname>", true, false, false, {"S <productname>"}, {"productname"}},
                    TagCase{u"<unknown>", true, false, false, {"S <unknown>"}, {"<unknown>"}},
                    // The words are matched case-sensitively.
                    TagCase{u"<STRING id=\"1\">", true, false, false, {"S <STRING id=\"1\">"}, {"<STRING id=\"1\">"}},
                    // Separators lose their start flag; an inline one goes on unsplit.
                    TagCase{u"<separator/>", true, false, false, {"- <separator/>"}, {"separator"}},
                    TagCase{u"<separator/>", true, false, true, {"I <separator/>"}, {"<separator/>"}},
                    // Inline pieces are cut before each special character but the first.
                    TagCase{u"%s%d", false, false, true, {"I %s", "I %d"}, {"%s", "%d"}},
                    TagCase{u"%1+%2", false, false, true, {"I %1", "I +", "I %2"}, {"%1", "+", "%2"}},
                    // A doubled "%" or "&" is one literal character: one tag.
                    TagCase{u"%%", false, false, true, {"I %%"}, {"%%"}},
                    TagCase{u"&&", false, false, true, {"I &&"}, {"&&"}},
                    TagCase{u"%%%", false, false, true, {"I %", "I %", "I %"}, {"%", "%", "%"}},
                    TagCase{u"\\n\\t", false, false, true, {"I \\n", "I \\t"}, {"\\n", "\\t"}},
                    TagCase{u"&", false, false, true, {"I &"}, {"&"}}, TagCase{u"", false, false, true, {"I "}, {""}},
                    // Not inline pieces: named, not split.
                    TagCase{u"<a%b&c>", true, false, true, {"I <a%b&c>"}, {"<a%b&c>"}},
                    TagCase{u"%s+%d", false, false, false, {"- %s+%d"}, {"%s+%d"}}));

// The text holds "<" and "&" to show that looking for names and cutting at special characters is
// confined to tags.
TEST(InteractiveParserTest, OtherEventsGoOnUnchangedAndWriteIsPassedOn) {
  Chain chain;
  ComPtr<IDocumentInformation> information = host::NewDocumentInformation();
  EXPECT_EQ(chain.own->StartOfInput(information.Get()), S_OK);
  EXPECT_EQ(chain.own->BeginSegment(host::NewSegment(1).Get()), S_OK);
  EXPECT_EQ(chain.own->Text(host::NewText(u"Hello <world> & more").Get()), S_OK);
  EXPECT_EQ(chain.own->EndSegment(), S_OK);
  EXPECT_EQ(chain.own->EndOfInput(), S_OK);
  EXPECT_EQ(chain.next->events,
            (std::vector<std::string>{"start", "segment", "text Hello <world> & more", "/segment", "end"}));
  // The callback in `Chain` answers with E_FAIL, yet `Write` reports success: the value is passed
  // on and the answer is dropped.
  EXPECT_EQ(chain.filter->Write(42), S_OK);
  EXPECT_EQ(chain.passedOn, (std::vector<std::int32_t>{42}));
}

// Both properties go in with "Yes". The first keeps it, the second comes out as "No", so the name
// decides what happens to the value.
TEST(InteractiveParserTest, PropertiesGoOnWithTheirValueHandled) {
  Chain chain;
  ComPtr<IProperty> kept = host::NewProperty(u"SrcColorChangeEnabledForSegments", u"Yes");
  ComPtr<IProperty> replaced = host::NewProperty(u"XSrcColorChangeEnabled", u"Yes");
  EXPECT_EQ(chain.own->Property(kept.Get()), S_OK);
  EXPECT_EQ(chain.own->Property(replaced.Get()), S_OK);
  EXPECT_EQ(chain.next->events, (std::vector<std::string>{"property SrcColorChangeEnabledForSegments=Yes",
                                                          "property XSrcColorChangeEnabled=No"}));
  // A missing object is refused before anything is sent, which the unchanged count of two events
  // confirms.
  EXPECT_EQ(chain.own->Property(nullptr), E_POINTER);
  EXPECT_EQ(chain.own->Tag(nullptr), E_POINTER);
  EXPECT_EQ(chain.next->events.size(), 2u) << "nothing is handed on for a missing object";
}

// A property whose reads can be made to fail, counting the values written.
class FailingProperty final : public ComObject<IProperty> {
 public:
  // The output is filled in even when the status is a failure, so a caller that ignored the status
  // would carry on with a plausible name. The same goes for `get_Value`.
  HRESULT get_Name(std::u16string* value) override {
    *value = u"Other";
    return nameStatus;
  }
  HRESULT put_Name(const std::u16string&) override { return S_OK; }
  HRESULT get_Value(std::u16string* value) override {
    *value = u"Yes";
    return valueStatus;
  }
  HRESULT put_Value(const std::u16string&) override {
    // Counted so that a test can tell that a property was left alone.
    ++writes;
    return S_OK;
  }
  // Both reads succeed unless a test sets one of these, so each failure can be tried by itself.
  HRESULT nameStatus = S_OK;
  HRESULT valueStatus = S_OK;
  int writes = 0;
};

// The first property fails when its name is read, the second has a readable name and fails when
// its value is read. The two different codes show that the status of the read itself comes back,
// not a general failure.
TEST(InteractiveParserTest, AFailingPropertyReadFailsTheCallWithItsStatusAndHandsNothingOn) {
  Chain chain;
  ComPtr<FailingProperty> badName = MakeObject<FailingProperty>();
  badName->nameStatus = E_ACCESSDENIED;
  ComPtr<FailingProperty> badValue = MakeObject<FailingProperty>();
  badValue->valueStatus = E_OUTOFMEMORY;
  EXPECT_EQ(chain.own->Property(badName.Get()), E_ACCESSDENIED);
  EXPECT_EQ(chain.own->Property(badValue.Get()), E_OUTOFMEMORY);
  // The counters only go up, so a sum of zero means that neither property was written to.
  EXPECT_EQ(badName->writes + badValue->writes, 0);
  EXPECT_TRUE(chain.next->events.empty());
}

// A next sink that refuses every event and keeps the objects it was given.
class RefusingSink final : public ComObject<IEvents> {
 public:
  HRESULT Property(IProperty* property) override { return Refuse(property); }
  HRESULT StartOfInput(IDocumentInformation* information) override { return Refuse(information); }
  // Events without an object are recorded as null, which keeps their place in the sequence.
  HRESULT EndOfInput() override { return Refuse(nullptr); }
  HRESULT BeginSegment(ISegment* segment) override { return Refuse(segment); }
  HRESULT EndSegment() override { return Refuse(nullptr); }
  HRESULT Text(IText* text) override { return Refuse(text); }
  HRESULT Tag(ITag* tag) override { return Refuse(tag); }
  // Addresses for comparison only: they hold no reference, so the test has to keep its objects
  // alive until it has compared them.
  std::vector<const void*> received;

 private:
  // Records before it refuses, so an event counts as received even though the parser is told that
  // it failed.
  HRESULT Refuse(const void* argument) {
    received.push_back(argument);
    return E_FAIL;
  }
};

// Every call must return S_OK although the next sink answers each with E_FAIL, and the recorded
// addresses must be those of the objects sent in, not of copies.
TEST(InteractiveParserTest, EveryEventGoesOnWithItsOwnObjectAndARefusingNextSinkIsNotReported) {
  ComPtr<RefusingSink> next = MakeObject<RefusingSink>();
  ComPtr<Win32BinaryInteractiveParser> filter = MakeObject<Win32BinaryInteractiveParser>();
  ComPtr<IEvents> own;
  ASSERT_EQ(filter->Initialize(0, 0, 0, nullptr, next.Get(), own.Put()), S_OK);
  ComPtr<IDocumentInformation> information = host::NewDocumentInformation();
  ComPtr<IProperty> property = host::NewProperty(u"Other", u"Yes");
  ComPtr<ISegment> segment = host::NewSegment(3);
  ComPtr<IText> text = host::NewText(u"x");
  // Splits into "%1", "+" and "%2". The address of this one tag is expected three times in a row,
  // because the parser reuses the object for each piece.
  ComPtr<ITag> piece = host::NewTag(u"%1+%2", u"", false, false, true);
  EXPECT_EQ(own->StartOfInput(information.Get()), S_OK);
  EXPECT_EQ(own->Property(property.Get()), S_OK);
  EXPECT_EQ(own->BeginSegment(segment.Get()), S_OK);
  EXPECT_EQ(own->Text(text.Get()), S_OK);
  EXPECT_EQ(own->Tag(piece.Get()), S_OK);
  // The two end events carry no object and account for the two nulls at the end of the expected
  // list.
  EXPECT_EQ(own->EndSegment(), S_OK);
  EXPECT_EQ(own->EndOfInput(), S_OK);
  // All three pieces of the split go on although the first was refused.
  EXPECT_EQ(next->received, (std::vector<const void*>{information.Get(), property.Get(), segment.Get(), text.Get(),
                                                      piece.Get(), piece.Get(), piece.Get(), nullptr, nullptr}));
}

}  // namespace
