// The streaming document writer: events taken one by one give the bytes of
// the whole-document writer, a failed write reaches the caller, and nothing
// is left of a document that was not committed. And the recorder's
// hand-over buffers: a consumer that keeps what it is given loses nothing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "frame/ComObject.h"
#include "host/FrameworkObjectFactory.h"
#include "host/document/CDocumentError.h"
#include "host/document/CDocumentRecorder.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "tests/support/TestEnvironment.h"

namespace {

using host::CBilingualDocument;
using host::DocumentSegment;
using host::DocumentTag;
using host::DocumentTagKind;
using host::DocumentText;

// Binary mode keeps every byte as it is on disk, which the comparison with the writer's output
// needs. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Enough events of every kind to fill many of the writer's chunks, with
// texts that need escaping and units XML cannot carry.
CBilingualDocument LargeDocument(std::size_t strings) {
  // The quotes in the path make the document's header need escaping too, not just its events.
  CBilingualDocument document{u"/data/app \"1\".exe", 1031, {}};
  document.events.push_back(DocumentTag{DocumentTagKind::kStart, u"stringtable", u"<stringtable>"});
  for (std::size_t i = 0; i < strings; ++i) {
    // The sum has the type of i, so it is cast back to a single UTF-16 unit. The ids repeat after
    // ten strings (i = 12 gives id 2 again), which does no harm as the events are only compared.
    const std::u16string id = std::u16string(u"<string id=\"") + char16_t(u'0' + i % 10) + u"\">";
    document.events.push_back(DocumentText{u"\n\t\t"});
    document.events.push_back(DocumentTag{DocumentTagKind::kStart, u"string", id});
    std::optional<host::SegmentPieces> target;
    // Strings 0, 3, 6 and so on get a target, so even a document of one string has one. A bare
    // carriage return would be read back as a line feed by an XML parser, and U+0001 is not
    // allowed in XML 1.0 at all.
    if (i % 3 == 0) target = host::SegmentPieces{DocumentText{u"\u00dcbersetzt & <gut>\r\x01"}};
    // U+1F600 is a proper surrogate pair, while the D800 after it is followed by a space and so
    // stays unpaired. The writer has to tell the two apart.
    document.events.push_back(DocumentSegment{
        {DocumentText{u"Text \U0001F600 \xD800 with a "}, DocumentTag{DocumentTagKind::kInline, u"%s", u"%s"}},
        target});
    document.events.push_back(DocumentTag{DocumentTagKind::kEnd, u"string", u"</string>"});
  }
  // The document ends on a standalone tag, so with zero strings it still has two events; each
  // string adds four more, which makes 80002 for 20000 strings.
  document.events.push_back(DocumentTag{DocumentTagKind::kStandalone, u"separator", u"<separator/>"});
  return document;
}

TEST(DocumentFileWriterTest, WritesTheBytesOfTheWholeDocumentWriter) {
  const std::filesystem::path folder = testsupport::FreshFolder("file_writer_bytes");
  // No segment at all, a single one, and enough to go through the writer's buffer many times.
  for (std::size_t strings : {0, 1, 20000}) {
    const CBilingualDocument document = LargeDocument(strings);
    const std::filesystem::path path = folder / ("d" + std::to_string(strings) + ".vqd");
    host::SaveDocument(document, path.string());
    EXPECT_EQ(ReadFile(path), host::WriteDocument(document)) << strings << " strings";
  }
}

// Plain runs of every length, each ended by a unit that must be written
// otherwise, and events made only of the units that take the most room;
// enough of them that the writer writes the file many times. Every unit
// comes back.
TEST(DocumentFileWriterTest, EveryRunLengthAndTheWidestUnitsComeBack) {
  const std::filesystem::path folder = testsupport::FreshFolder("file_writer_widest");
  // At 13 bytes for each unit, one such text takes 39000 bytes in the file.
  const std::u16string widest(3000, u'\x01');  // <c u="0001"/> each
  const std::u16string quotes(3000, u'"');     // &quot; and 0022 each, in a name
  CBilingualDocument once{u"/a.exe", std::nullopt, {}};
  // Each of the 41 lengths meets each of the ten units, giving 410 events. The loop takes D800 and
  // DC00 one at a time, so each stands unpaired in its own event. At length 0 the two events
  // follow one another directly, and their halves must not be joined to one character.
  for (std::size_t length = 0; length <= 40; ++length)
    for (char16_t last : std::u16string(u"<&>\t\x01\xD800\xDC00\x7F\u00E9\uFFFF"))
      once.events.push_back(DocumentText{std::u16string(length, u'a') + last});
  // Here the surrogate pair is whole and lies between two plain runs, so it must come back as the
  // same two units.
  once.events.push_back(DocumentText{std::u16string(40, u'b') + u"\U0001F600" + std::u16string(17, u'c')});
  once.events.push_back(DocumentTag{DocumentTagKind::kStandalone, quotes, widest});
  // The widest units also go through the source and the target of a segment, as text and as an
  // inline tag.
  once.events.push_back(DocumentSegment{{DocumentText{widest}, DocumentTag{DocumentTagKind::kInline, quotes, widest}},
                                        host::SegmentPieces{DocumentText{widest}}});
  const std::filesystem::path path = folder / "d.vqd";
  // The copy keeps the path and the missing language; its events are cleared and filled again
  // beside the writes, so that it ends with the same 20 repetitions as the file.
  CBilingualDocument expected = once;
  expected.events.clear();
  {
    // The writer lives in its own block so that it is committed and destroyed before the file is
    // read.
    host::CDocumentFileWriter writer(path.string(), once.sourcePath, std::nullopt);
    for (int copy = 0; copy < 20; ++copy) {
      for (const host::DocumentEvent& event : once.events) writer.Write(event);
      expected.events.insert(expected.events.end(), once.events.begin(), once.events.end());
    }
    // Without this call the writer would leave no file to load.
    writer.Commit();
  }
  EXPECT_EQ(host::LoadDocument(path.string()), expected);
}

// Leaving the block without Commit is the whole test: the destructor has to clear away what was
// written until then.
TEST(DocumentFileWriterTest, AnUncommittedDocumentLeavesNothing) {
  const std::filesystem::path folder = testsupport::FreshFolder("file_writer_uncommitted");
  {
    host::CDocumentFileWriter writer((folder / "d.vqd").string(), u"/a.exe", std::nullopt);
    // Ranging over a member of the temporary is valid, because binding the member to the loop's
    // reference keeps the whole document alive until the loop ends.
    for (const host::DocumentEvent& event : LargeDocument(5000).events) writer.Write(event);
  }
  // Looking at the folder and not only at d.vqd also catches a file left under another name.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(DocumentFileWriterTest, ASegmentWithAnOtherThanInlineTagIsRefusedAtOnce) {
  const std::filesystem::path folder = testsupport::FreshFolder("file_writer_refused");
  host::CDocumentFileWriter writer((folder / "d.vqd").string(), u"/a.exe", std::nullopt);
  // The target is absent, so only the start tag in the source can be the reason for the refusal.
  const DocumentSegment bad{{DocumentTag{DocumentTagKind::kStart, u"x", u"<x>"}}, std::nullopt};
  EXPECT_THROW(writer.Write(bad), std::invalid_argument);
  // The source is good this time, so the refusal must come from the target's pieces. It goes to
  // the same writer, which has already refused one segment.
  const DocumentSegment badTarget{{DocumentText{u"a"}},
                                  host::SegmentPieces{DocumentTag{DocumentTagKind::kEnd, u"x", u"</x>"}}};
  EXPECT_THROW(writer.Write(badTarget), std::invalid_argument);
}

TEST(DocumentFileWriterTest, AFailedWriteReachesTheCallerAndLeavesNoDocument) {
  const std::filesystem::path folder = testsupport::FreshFolder("file_writer_failure");
  const std::filesystem::path path = folder / "d.vqd";
  // A file size limit makes the writes fail as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error that the writer can report.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. The start tags of 20000 strings alone have 15 units each, 300000 together, far more
  // than the 65536 bytes allowed.
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool failed = false;
  try {
    // The writer is declared inside the try block, so it is destroyed before the handler runs and
    // has cleaned up by the time the folder is checked.
    host::CDocumentFileWriter writer(path.string(), u"/a.exe", std::nullopt);
    for (const host::DocumentEvent& event : LargeDocument(20000).events) writer.Write(event);
    // The error may come from one of the writes or only from here; the test accepts both.
    writer.Commit();
  } catch (const host::CDocumentError& error) {
    failed = true;
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
  }
  // The limit holds for the whole process, so it is lifted before the last checks and before other
  // tests write files.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  // Without this flag the test would also pass if no error were thrown.
  EXPECT_TRUE(failed);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Sends a document's events to a recorder as a parser would.
void Send(frame::IEvents* sink, const CBilingualDocument& document) {
  frame::ComPtr<frame::IDocumentInformation> information = host::NewDocumentInformation();
  information->put_SourcePath(document.sourcePath);
  ASSERT_EQ(sink->StartOfInput(information.Get()), frame::S_OK);
  // A failed assertion in this lambda leaves only the lambda, so Send goes on with the next event.
  // A standalone tag is sent with all three flags false.
  auto sendTag = [&](const DocumentTag& tag) {
    // The temporary pointer owns the new tag until the full expression ends, so the raw pointer
    // stays valid during the call.
    ASSERT_EQ(sink->Tag(host::NewTag(tag.text, tag.name, tag.kind == DocumentTagKind::kStart,
                                     tag.kind == DocumentTagKind::kEnd, tag.kind == DocumentTagKind::kInline)
                            .Get()),
              frame::S_OK);
  };
  for (const host::DocumentEvent& event : document.events) {
    if (const auto* tag = std::get_if<DocumentTag>(&event)) {
      sendTag(*tag);
    } else if (const auto* text = std::get_if<DocumentText>(&event)) {
      ASSERT_EQ(sink->Text(host::NewText(text->text).Get()), frame::S_OK);
    } else {
      // A segment has no call of its own: its pieces go out one by one, and the recorder has to
      // join them again. A target is not sent.
      for (const host::SegmentPiece& piece : std::get<DocumentSegment>(event).source) {
        if (const auto* inlineTag = std::get_if<DocumentTag>(&piece))
          sendTag(*inlineTag);
        else
          ASSERT_EQ(sink->Text(host::NewText(std::get<DocumentText>(piece).text).Get()), frame::S_OK);
      }
    }
  }
  ASSERT_EQ(sink->EndOfInput(), frame::S_OK);
}

TEST(DocumentRecorderTest, AConsumerThatKeepsWhatItIsGivenGetsTheWholeDocument) {
  // Segments of different lengths one after another, so that the reused
  // buffers shrink and grow; no targets, as a recorder makes none.
  CBilingualDocument document{u"/data/app.exe", std::nullopt, {}};
  // The same start and end tags serve all three strings, as the events are compared by value.
  const DocumentTag start{DocumentTagKind::kStart, u"string", u"<string id=\"1\">"};
  const DocumentTag end{DocumentTagKind::kEnd, u"string", u"</string>"};
  const DocumentTag placeholder{DocumentTagKind::kInline, u"%s", u"%s"};
  // The segments have three, one and four pieces. The line feed between two strings must come out
  // as plain text, while a run inside a string becomes a segment even if it is a single
  // placeholder.
  document.events = {
      start,
      DocumentSegment{{DocumentText{u"a long first text"}, placeholder, DocumentText{u"b"}}, std::nullopt},
      end,
      DocumentText{u"\n"},
      start,
      DocumentSegment{{placeholder}, std::nullopt},
      end,
      start,
      DocumentSegment{{DocumentText{u"c"}, placeholder, DocumentText{u"d"}, placeholder}, std::nullopt},
      end,
  };

  std::vector<host::DocumentEvent> kept;
  // This consumer moves the event away, so the recorder gets its buffers back in a moved-from
  // state and must still fill the next event correctly.
  frame::ComPtr<host::CDocumentRecorder> recorder = frame::MakeObject<host::CDocumentRecorder>(
      [&](host::DocumentEvent&& event) { kept.push_back(std::move(event)); });
  Send(recorder.Get(), document);
  EXPECT_EQ(kept, document.events);

  // A consumer that only reads sees the same events.
  std::vector<host::DocumentEvent> copied;
  // This consumer leaves the event untouched, so the buffers come back full. Pieces not cleared by
  // the recorder would turn up in the next segment.
  frame::ComPtr<host::CDocumentRecorder> reader =
      frame::MakeObject<host::CDocumentRecorder>([&](host::DocumentEvent&& event) { copied.push_back(event); });
  Send(reader.Get(), document);
  EXPECT_EQ(copied, document.events);
}

// A text whose content cannot be read.
class UnreadableText final : public frame::ComObject<frame::IText> {
 public:
  // The output string is left alone, so a caller that ignored the result would go on with whatever
  // it held before.
  frame::HRESULT get_Text(std::u16string*) override { return frame::E_FAIL; }
  frame::HRESULT put_Text(const std::u16string&) override { return frame::S_OK; }
};

TEST(DocumentRecorderTest, AnUnreadableTextLeavesTheRunAsItWas) {
  std::vector<host::DocumentEvent> kept;
  frame::ComPtr<host::CDocumentRecorder> recorder = frame::MakeObject<host::CDocumentRecorder>(
      [&](host::DocumentEvent&& event) { kept.push_back(std::move(event)); });
  frame::ComPtr<frame::IDocumentInformation> information = host::NewDocumentInformation();
  information->put_SourcePath(u"/a.exe");
  ASSERT_EQ(recorder->StartOfInput(information.Get()), frame::S_OK);
  frame::ComPtr<UnreadableText> unreadable = frame::MakeObject<UnreadableText>();
  // A tag that is not a start tag is sent as an end tag. The result is returned so that the
  // assertions stand in the test itself and can stop it.
  auto tag = [&](std::u16string text, bool start) {
    return recorder->Tag(host::NewTag(text, u"string", start, !start, false).Get());
  };
  ASSERT_EQ(tag(u"<string id=\"1\">", true), frame::S_OK);
  // First in a run, and after a piece of it.
  EXPECT_EQ(recorder->Text(unreadable.Get()), frame::E_FAIL);
  // The failed text was the only one in this string, so no segment, not even an empty one, may
  // appear between the two tags.
  ASSERT_EQ(tag(u"</string>", false), frame::S_OK);
  ASSERT_EQ(tag(u"<string id=\"2\">", true), frame::S_OK);
  ASSERT_EQ(recorder->Text(host::NewText(u"kept").Get()), frame::S_OK);
  // The piece already taken must survive the failure and must not get an empty text behind it.
  EXPECT_EQ(recorder->Text(unreadable.Get()), frame::E_FAIL);
  ASSERT_EQ(tag(u"</string>", false), frame::S_OK);
  ASSERT_EQ(recorder->EndOfInput(), frame::S_OK);

  const DocumentTag start1{DocumentTagKind::kStart, u"string", u"<string id=\"1\">"};
  const DocumentTag start2{DocumentTagKind::kStart, u"string", u"<string id=\"2\">"};
  const DocumentTag end{DocumentTagKind::kEnd, u"string", u"</string>"};
  // The first string is just its two tags; the second holds one segment with the readable text
  // alone.
  const std::vector<host::DocumentEvent> expected = {start1, end, start2,
                                                     DocumentSegment{{DocumentText{u"kept"}}, std::nullopt}, end};
  EXPECT_EQ(kept, expected);
}

}  // namespace
