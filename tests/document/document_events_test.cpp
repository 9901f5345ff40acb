// The bilingual document on the event side: recording the parser's events
// (with the segments of label text), and streaming a document back into a
// writer's event sink.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ComObject.h"
#include "host/FrameworkObjectFactory.h"
#include "host/document/CDocumentRecorder.h"
#include "host/document/DocumentStreamer.h"
#include "platform/CodePages.h"

namespace {

using namespace frame;
using host::CBilingualDocument;
using host::DocumentSegment;
using host::DocumentTag;
using host::DocumentTagKind;
using host::DocumentText;

std::string Utf8(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}

// Records every event as one line.
class LineSink final : public ComObject<IEvents> {
 public:
  HRESULT Property(IProperty*) override { return Note("property"); }
  HRESULT StartOfInput(IDocumentInformation* information) override {
    std::u16string path;
    std::int32_t language = 0;
    information->get_SourcePath(&path);
    information->get_TargetLanguage(&language);
    return Note("start " + Utf8(path) + " " + std::to_string(language));
  }
  HRESULT EndOfInput() override { return Note("end"); }
  HRESULT BeginSegment(ISegment* segment) override {
    std::int32_t id = 0;
    segment->get_Id(&id);
    return Note("segment " + std::to_string(id));
  }
  HRESULT EndSegment() override { return Note("/segment"); }
  HRESULT Text(IText* text) override {
    std::u16string value;
    text->get_Text(&value);
    return Note("text " + Utf8(value));
  }
  HRESULT Tag(ITag* tag) override {
    std::u16string text, name;
    std::int32_t start = 0, end = 0, isInline = 0;
    tag->get_Text(&text);
    tag->get_Name(&name);
    tag->get_IsStartTag(&start);
    tag->get_IsEndTag(&end);
    tag->get_IsInline(&isInline);
    return Note("tag " + std::to_string(start) + std::to_string(end) + std::to_string(isInline) + " " + Utf8(name) +
                " " + Utf8(text));
  }

  std::vector<std::string> lines;
  /// Fails (E_FAIL) the call that would record line number `failAt` (from 0).
  std::size_t failAt = SIZE_MAX;

 private:
  HRESULT Note(std::string line) {
    if (lines.size() == failAt) {
      return E_FAIL;
    }
    lines.push_back(std::move(line));
    return S_OK;
  }
};

// One event of a hand-made parser stream.
struct Event {
  enum Kind { kStart, kEnd, kStandalone, kInline, kText } kind;
  std::u16string text;
  std::u16string name;
};

Event Start(std::u16string text, std::u16string name) {
  return {Event::kStart, std::move(text), std::move(name)};
}
Event End(const std::u16string& name) {
  return {Event::kEnd, u"</" + name + u">", name};
}
Event Inline(const std::u16string& text) {
  return {Event::kInline, text, text};
}
Event Text(std::u16string text) {
  return {Event::kText, std::move(text), {}};
}

void Send(IEvents* sink, const std::u16string& sourcePath, const std::vector<Event>& events) {
  ComPtr<IDocumentInformation> information = host::NewDocumentInformation();
  information->put_SourcePath(sourcePath);
  ASSERT_EQ(sink->StartOfInput(information.Get()), S_OK);
  for (const Event& event : events) {
    if (event.kind == Event::kText) {
      ASSERT_EQ(sink->Text(host::NewText(event.text).Get()), S_OK);
    } else {
      ASSERT_EQ(sink->Tag(host::NewTag(event.text, event.name, event.kind == Event::kStart, event.kind == Event::kEnd,
                                       event.kind == Event::kInline)
                              .Get()),
                S_OK);
    }
  }
  ASSERT_EQ(sink->EndOfInput(), S_OK);
}

CBilingualDocument Record(const std::vector<Event>& events) {
  ComPtr<host::CDocumentRecorder> recorder = MakeObject<host::CDocumentRecorder>();
  Send(recorder.Get(), u"/data/app.exe", events);
  EXPECT_TRUE(recorder->Finished());
  return recorder->TakeDocument();
}

// The segments of a document, each as its pieces with inline tags in braces.
std::vector<std::string> Segments(const CBilingualDocument& document) {
  std::vector<std::string> segments;
  for (const host::DocumentEvent& event : document.events) {
    const auto* segment = std::get_if<DocumentSegment>(&event);
    if (!segment) {
      continue;
    }
    std::string pieces;
    for (const host::SegmentPiece& piece : segment->source) {
      if (const auto* text = std::get_if<DocumentText>(&piece)) {
        pieces += Utf8(text->text);
      } else {
        pieces += "{" + Utf8(std::get<DocumentTag>(piece).text) + "}";
      }
    }
    segments.push_back(pieces);
  }
  return segments;
}

// The menu of the worked example, with its layout: ‹&File› holding ‹&Open›
// (shortcut ‹Ctrl+O›), a separator and ‹E&xit›, then ‹&Help› with ‹&About›.
std::vector<Event> WorkedExampleMenu() {
  return {
      Start(u"<menus>", u"menus"),
      Text(u"\n"),
      Text(u"\t"),
      Start(u"<menu id=\"1\">", u"menu"),
      Text(u"\n"),
      Text(u"\t\t"),
      Start(u"<item>", u"item"),
      Inline(u"&"),
      Text(u"File"),
      End(u"item"),
      Text(u"\n"),
      Text(u"\t\t"),
      Start(u"<menu>", u"menu"),
      Text(u"\n"),
      Text(u"\t\t\t"),
      Start(u"<item id=\"100\">", u"item"),
      Inline(u"&"),
      Text(u"Open"),
      Start(u"<shortcut>", u"shortcut"),
      Text(u"Ctrl"),
      Inline(u"+"),
      Text(u"O"),
      End(u"shortcut"),
      End(u"item"),
      Text(u"\n"),
      Text(u"\t\t\t"),
      {Event::kStandalone, u"<separator/>", u"separator"},
      Text(u"\n"),
      Text(u"\t\t\t"),
      Start(u"<item id=\"101\">", u"item"),
      Text(u"E"),
      Inline(u"&"),
      Text(u"xit"),
      End(u"item"),
      Text(u"\n"),
      Text(u"\t\t"),
      End(u"menu"),
      Text(u"\n"),
      Text(u"\t\t"),
      Start(u"<item>", u"item"),
      Inline(u"&"),
      Text(u"Help"),
      End(u"item"),
      Text(u"\n"),
      Text(u"\t\t"),
      Start(u"<menu>", u"menu"),
      Text(u"\n"),
      Text(u"\t\t\t"),
      Start(u"<item id=\"102\">", u"item"),
      Inline(u"&"),
      Text(u"About"),
      End(u"item"),
      Text(u"\n"),
      Text(u"\t\t"),
      End(u"menu"),
      Text(u"\n"),
      Text(u"\t"),
      End(u"menu"),
      Text(u"\n"),
      End(u"menus"),
      Text(u"\n"),
  };
}

TEST(DocumentRecorderTest, AMenuItemsLabelAndItsShortcutAreTwoSegmentsAndLayoutStaysOutside) {
  CBilingualDocument document = Record(WorkedExampleMenu());
  EXPECT_EQ(document.sourcePath, u"/data/app.exe");
  EXPECT_FALSE(document.targetLanguage);
  EXPECT_EQ(Segments(document),
            (std::vector<std::string>{"{&}File", "{&}Open", "Ctrl{+}O", "E{&}xit", "{&}Help", "{&}About"}));
  // Every layout text, the shortcut tags and the separator are events of their own.
  std::size_t layout = 0;
  for (const host::DocumentEvent& event : document.events) {
    if (const auto* text = std::get_if<DocumentText>(&event)) {
      EXPECT_EQ(text->text.find_first_not_of(u"\t\n"), std::u16string::npos) << Utf8(text->text);
      ++layout;
    }
  }
  EXPECT_EQ(layout, 26u);
  EXPECT_EQ(document.events.size(), WorkedExampleMenu().size() - 14 + 6) << "14 label events in 6 segments";
}

TEST(DocumentRecorderTest, OnlyTextOfLabelsIsSegmented) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> segments;
  };
  const Case cases[] = {
      {"string table",
       {Start(u"<stringtable>", u"stringtable"), Text(u"\n\t"), Start(u"<string id=\"12\">", u"string"),
        Text(u"Open %1"), Inline(u"\\n"), Text(u"now"), End(u"string"), Text(u"\n"), End(u"stringtable")},
       {"Open %1{\\n}now"}},
      {"a version field outside the translatable five is layout",
       {Start(u"<versioninfo>", u"versioninfo"), Start(u"<companyname>", u"companyname"), Text(u"Pelcor"),
        End(u"companyname"), Start(u"<comments>", u"comments"), Text(u"Note"), End(u"comments"), End(u"versioninfo")},
       {"Note"}},
      {"combo-box items one by one, the items tags outside",
       {Start(u"<combobox id=\"7\">", u"combobox"), Start(u"<items>", u"items"), Text(u"\n"), Start(u"<item>", u"item"),
        Text(u"Red"), End(u"item"), Start(u"<item>", u"item"), Text(u"Blue"), End(u"item"), Text(u"\n"), End(u"items"),
        Text(u"\n"), End(u"combobox")},
       {"Red", "Blue"}},
      {"an empty label makes no segment",
       {Start(u"<dialog id=\"5\">", u"dialog"), Start(u"<caption>", u"caption"), End(u"caption"), Text(u"\n"),
        End(u"dialog")},
       {}},
      {"an inline tag outside label text is no segment",
       {Start(u"<dialogs>", u"dialogs"), Inline(u"&"), Text(u"\n"), End(u"dialogs")},
       {}},
      {"a label of inline tags only is a segment",
       {Start(u"<label id=\"3\">", u"label"), Inline(u"%1"), Inline(u"\\n"), End(u"label")},
       {"{%1}{\\n}"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Segments(Record(c.events)), c.segments) << c.name;
  }
}

TEST(DocumentRecorderTest, RefusesWhatItCannotRecordFaithfully) {
  ComPtr<host::CDocumentRecorder> recorder = MakeObject<host::CDocumentRecorder>();
  ComPtr<ITag> odd = host::NewTag(u"<x>", u"x", true, true, false);
  EXPECT_EQ(recorder->Tag(odd.Get()), E_INVALIDARG) << "start and end at once is none of the four forms";
  odd->put_IsEndTag(0);
  odd->put_IsInline(1);
  EXPECT_EQ(recorder->Tag(odd.Get()), E_INVALIDARG);
  EXPECT_TRUE(recorder->Document().events.empty());
  EXPECT_EQ(recorder->Tag(nullptr), E_POINTER);
  EXPECT_EQ(recorder->Text(nullptr), E_POINTER);
  EXPECT_EQ(recorder->StartOfInput(nullptr), E_POINTER);
}

TEST(DocumentRecorderTest, StartOfInputBeginsAFreshDocumentWithTheTargetLanguage) {
  ComPtr<host::CDocumentRecorder> recorder = MakeObject<host::CDocumentRecorder>();
  Send(recorder.Get(), u"/old.exe", {Start(u"<string id=\"1\">", u"string"), Text(u"half")});
  ComPtr<IDocumentInformation> information = host::NewDocumentInformation();
  information->put_SourcePath(u"/new.exe");
  information->put_TargetLanguage(1031);
  ASSERT_EQ(recorder->StartOfInput(information.Get()), S_OK);
  EXPECT_FALSE(recorder->Finished());
  ASSERT_EQ(recorder->Text(host::NewText(u"layout").Get()), S_OK);
  EXPECT_EQ(recorder->Document(), (CBilingualDocument{u"/new.exe", 1031, {DocumentText{u"layout"}}}))
      << "nothing of the first document, and no label text left open";
}

TEST(DocumentStreamerTest, SendsTheTargetOfATranslatedSegmentAndTheSourceOfAnOtherOne) {
  CBilingualDocument document{u"/data/app.exe", 1031, {}};
  document.events = {
      DocumentTag{DocumentTagKind::kStart, u"string", u"<string id=\"1\">"},
      DocumentSegment{{DocumentText{u"Open"}},
                      host::SegmentPieces{DocumentTag{DocumentTagKind::kInline, u"&", u"&"}, DocumentText{u"Öffnen"}}},
      DocumentTag{DocumentTagKind::kEnd, u"string", u"</string>"},
      DocumentText{u"\n"},
      DocumentSegment{{DocumentText{u"Close"}}, std::nullopt},
      DocumentSegment{{DocumentText{u"Gone"}}, host::SegmentPieces{}},
      DocumentTag{DocumentTagKind::kStandalone, u"separator", u"<separator/>"},
  };
  ComPtr<LineSink> sink = MakeObject<LineSink>();
  ASSERT_EQ(host::StreamDocument(document, sink.Get()), S_OK);
  EXPECT_EQ(sink->lines, (std::vector<std::string>{
                             "start /data/app.exe 1031",
                             "tag 100 string <string id=\"1\">",
                             "segment 1",
                             "tag 001 & &",
                             "text Öffnen",
                             "/segment",
                             "tag 010 string </string>",
                             "text \n",
                             "segment 2",
                             "text Close",
                             "/segment",
                             "segment 3",
                             "/segment",
                             "tag 000 separator <separator/>",
                             "end",
                         }));
}

// A sink may keep the objects it is given: each event comes in its own.
class KeepingSink final : public ComObject<IEvents> {
 public:
  HRESULT Property(IProperty*) override { return S_OK; }
  HRESULT StartOfInput(IDocumentInformation*) override { return S_OK; }
  HRESULT EndOfInput() override { return S_OK; }
  HRESULT BeginSegment(ISegment*) override { return S_OK; }
  HRESULT EndSegment() override { return S_OK; }
  HRESULT Text(IText* text) override {
    texts.emplace_back(text);
    return S_OK;
  }
  HRESULT Tag(ITag* tag) override {
    tags.emplace_back(tag);
    return S_OK;
  }
  std::vector<ComPtr<IText>> texts;
  std::vector<ComPtr<ITag>> tags;
};

TEST(DocumentStreamerTest, ObjectsASinkKeepsStayAsTheyWereSent) {
  const CBilingualDocument document{u"/a.exe",
                                    std::nullopt,
                                    {DocumentTag{DocumentTagKind::kStart, u"a", u"<a>"}, DocumentText{u"one"},
                                     DocumentTag{DocumentTagKind::kEnd, u"a", u"</a>"}, DocumentText{u"two"}}};
  ComPtr<KeepingSink> sink = MakeObject<KeepingSink>();
  ASSERT_EQ(host::StreamDocument(document, sink.Get()), S_OK);
  std::vector<std::u16string> read;
  for (const ComPtr<ITag>& tag : sink->tags) tag->get_Text(&read.emplace_back());
  for (const ComPtr<IText>& text : sink->texts) text->get_Text(&read.emplace_back());
  EXPECT_EQ(read, (std::vector<std::u16string>{u"<a>", u"</a>", u"one", u"two"}));
}

TEST(DocumentStreamerTest, StopsAtTheFirstFailingCall) {
  CBilingualDocument document{
      u"/a.exe",
      std::nullopt,
      {DocumentText{u"a"}, DocumentSegment{{DocumentText{u"b"}, DocumentText{u"c"}}, {}}, DocumentText{u"d"}}};
  for (std::size_t failAt = 0; failAt < 7; ++failAt) {
    ComPtr<LineSink> sink = MakeObject<LineSink>();
    sink->failAt = failAt;
    EXPECT_EQ(host::StreamDocument(document, sink.Get()), E_FAIL) << failAt;
    EXPECT_EQ(sink->lines.size(), failAt) << "nothing is sent after the failure";
  }
  EXPECT_EQ(host::StreamDocument(document, nullptr), E_POINTER);
}

TEST(DocumentStreamerTest, AnUntranslatedDocumentStreamsBackTheParsersEventsBetweenSegmentBrackets) {
  const std::vector<Event> events = WorkedExampleMenu();
  ComPtr<LineSink> direct = MakeObject<LineSink>();
  Send(direct.Get(), u"/data/app.exe", events);

  const CBilingualDocument document = Record(events);
  ComPtr<LineSink> streamed = MakeObject<LineSink>();
  ASSERT_EQ(host::StreamDocument(document, streamed.Get()), S_OK);
  std::vector<std::string> withoutSegments;
  for (const std::string& line : streamed->lines) {
    if (!line.starts_with("segment ") && line != "/segment") {
      withoutSegments.push_back(line);
    }
  }
  EXPECT_EQ(withoutSegments, direct->lines);

  // And recording the stream again gives the same document.
  ComPtr<host::CDocumentRecorder> again = MakeObject<host::CDocumentRecorder>();
  ASSERT_EQ(host::StreamDocument(document, again.Get()), S_OK);
  EXPECT_EQ(again->Document(), document);
}

}  // namespace
