// The editor's document automation over a .vqd file: the walk in document
// order with the children of a segment's parts, and each element's place in
// the file (lines from 1, columns in characters, both line-end forms).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/editor/CEditorDocument.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "tests/support/TestEnvironment.h"

namespace {

using frame::ComPtr;

struct Walked {
  std::int32_t kind;
  std::array<std::int32_t, 4> position;
  std::u16string text;
};

std::vector<Walked> Walk(frame::IEditorDocument& document, std::int32_t selector) {
  std::vector<Walked> walked;
  EXPECT_EQ(document.GoToStart(), frame::S_OK);
  ComPtr<frame::IDocumentElement> element;
  while (document.NextElement(selector, element.Put()) == frame::S_OK) {
    Walked w{};
    element->get_Kind(&w.kind);
    element->GetPosition(&w.position[0], &w.position[1], &w.position[2], &w.position[3]);
    if (auto tag = element.As<frame::IDocumentTagElement>()) tag->get_TagText(&w.text);
    if (auto text = element.As<frame::IDocumentTextElement>()) text->get_Text(&w.text);
    walked.push_back(w);
  }
  return walked;
}

const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<document xmlns=\"urn:quorvane:document:1\" source=\"/b/APP.EXE\">\r\n"
    "<tag kind=\"start\" name=\"string\">&lt;string id=\"1\"&gt;</tag>\r\n"
    "<segment><source><text>\xC3\x9C" "ber</text></source><target><text>\xC3\x9C" "ber</text><tag kind=\"inline\" "
    "name=\"%s\">%s</tag></target></segment>\n"
    "<segment><source><text>Nein</text></source></segment>\n"
    "</document>\n";

ComPtr<host::CEditorDocument> OpenSample(const std::filesystem::path& path) {
  std::ofstream(path, std::ios::binary) << kDocument;
  return host::CEditorDocument::Open(path.string());
}

TEST(EditorDocumentTest, TheWalkGivesEveryElementWithItsPlace) {
  const std::filesystem::path folder = testsupport::FreshFolder("editor-walk");
  ComPtr<host::CEditorDocument> document = OpenSample(folder / "sample.vqd");
  std::u16string name, path;
  document->get_SourceFileName(&name);
  document->get_SourceBinaryPath(&path);
  EXPECT_EQ(name, u"APP.EXE");
  EXPECT_EQ(path, u"/b/APP.EXE");

  const std::vector<Walked> all = Walk(*document.Get(), frame::kAnyElement);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0].kind, frame::kElementTag);
  EXPECT_EQ(all[0].position, (std::array<std::int32_t, 4>{3, 1, 3, 59}));
  EXPECT_EQ(all[1].kind, frame::kElementSegment);
  EXPECT_EQ(all[1].position[0], 4);
  EXPECT_EQ(all[1].position[1], 1);
  // The children of the source, then of the target; the column of a place
  // after the "Ü" counts it as one character.
  EXPECT_EQ(all[2].text, u"\u00DCber");
  EXPECT_EQ(all[2].position, (std::array<std::int32_t, 4>{4, 18, 4, 34}));
  EXPECT_EQ(all[3].position, (std::array<std::int32_t, 4>{4, 52, 4, 68}));
  EXPECT_EQ(all[4].text, u"%s");
  EXPECT_EQ(all[4].position[1], 69);
  EXPECT_EQ(all[5].kind, frame::kElementSegment);
  EXPECT_EQ(all[5].position[0], 5);

  const std::vector<Walked> segments = Walk(*document.Get(), frame::kSegmentsOnly);
  ASSERT_EQ(segments.size(), 2u);
}

TEST(EditorDocumentTest, ASegmentNotTranslatedYetHasNoTargetPart) {
  const std::filesystem::path folder = testsupport::FreshFolder("editor-parts");
  ComPtr<host::CEditorDocument> document = OpenSample(folder / "sample.vqd");
  document->GoToStart();
  std::vector<std::int32_t> targetChildren;
  ComPtr<frame::IDocumentElement> element;
  while (document->NextElement(frame::kSegmentsOnly, element.Put()) == frame::S_OK) {
    auto segment = element.As<frame::IDocumentSegmentElement>();
    ASSERT_TRUE(segment);
    ComPtr<frame::ISegmentPart> target;
    if (segment->get_TargetPart(target.Put()) != frame::S_OK) {
      EXPECT_FALSE(target);
      targetChildren.push_back(-1);
      continue;
    }
    ComPtr<frame::IElementCollection> children;
    ASSERT_EQ(target->Children(frame::kElementPartChild, children.Put()), frame::S_OK);
    std::int32_t count = 0;
    children->get_Count(&count);
    targetChildren.push_back(count);
    ComPtr<frame::IDocumentElement> child;
    EXPECT_EQ(children->Item(count, child.Put()), frame::E_INVALIDARG);
  }
  EXPECT_EQ(targetChildren, (std::vector<std::int32_t>{2, -1}));
  // Shown untranslated, no segment has a target.
  document->ShowUntranslated();
  EXPECT_EQ(Walk(*document.Get(), frame::kAnyElement).size(), 5u);
}

// The walk reads the file as it goes: the elements before a fault come, then
// the walk fails with the reason, naming the file and the line.
TEST(EditorDocumentTest, AFaultInTheFileFailsTheWalkWhereItStands) {
  const std::filesystem::path folder = testsupport::FreshFolder("editor-fault");
  const std::filesystem::path path = folder / "broken.vqd";
  std::string text = kDocument;
  text.replace(text.find("<segment><source><text>Nein"), 9, "<segmnt>");
  std::ofstream(path, std::ios::binary) << text;
  ComPtr<host::CEditorDocument> document = host::CEditorDocument::Open(path.string());
  ASSERT_EQ(document->GoToStart(), frame::S_OK);
  ComPtr<frame::IDocumentElement> element;
  int walked = 0;
  frame::HRESULT hr;
  while ((hr = document->NextElement(frame::kAnyElement, element.Put())) == frame::S_OK) ++walked;
  EXPECT_EQ(hr, frame::E_FAIL);
  EXPECT_EQ(walked, 5);
  std::optional<platform::ErrorInfo> reason = platform::TakeThreadErrorInfo();
  ASSERT_TRUE(reason);
  EXPECT_NE(platform::CodePages::ToUtf8(reason->description).find(path.string() + ":5:"), std::string::npos)
      << platform::CodePages::ToUtf8(reason->description);
}

TEST(EditorDocumentTest, TheSavedCopyIsTheFileByteForByte) {
  const std::filesystem::path folder = testsupport::FreshFolder("editor-copy");
  ComPtr<host::CEditorDocument> document = OpenSample(folder / "sample.vqd");
  const std::filesystem::path copy = folder / "copy.vqd";
  ASSERT_EQ(document->SaveCopyAs(copy.u16string()), frame::S_OK);
  std::ifstream in(copy, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), kDocument);
}

// A document larger than the piece a pass reads at a time, the mark for
// review standing across the first piece's end: the passes that let the
// bytes behind them go still find it, and the walk after them still reads
// every element.
TEST(EditorDocumentTest, ALargeDocumentIsReadWholeAfterThePassesLetItsBytesGo) {
  const std::filesystem::path folder = testsupport::FreshFolder("editor-large");
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<document xmlns=\"urn:quorvane:document:1\" source=\"/b/APP.EXE\">\n<text>";
  const std::string beforeMark = "</text>\n<segment ";
  const std::size_t markAt = (std::size_t{1} << 20) - 3;
  const std::string padding(markAt - head.size() - beforeMark.size(), 'a');
  const std::string text = head + padding + beforeMark +
                           "review=\"yes\"><source><text>Ja</text></source><target><text>Yes</text></target></segment>\n"
                           "</document>\n";
  ASSERT_EQ(text.find("review"), markAt);
  const std::filesystem::path path = folder / "large.vqd";
  std::ofstream(path, std::ios::binary) << text;
  ComPtr<host::CEditorDocument> document = host::CEditorDocument::Open(path.string());
  ASSERT_EQ(document->SaveCopyAs((folder / "copy.vqd").u16string()), frame::S_OK);
  const std::vector<host::ElementPosition>& review = document->ReviewPlaces();
  ASSERT_EQ(review.size(), 1u);
  EXPECT_EQ(review[0][0], 4);
  const std::vector<Walked> walked = Walk(*document.Get(), frame::kAnyElement);
  ASSERT_EQ(walked.size(), 4u);
  EXPECT_EQ(walked[0].text, std::u16string(padding.size(), u'a'));
  EXPECT_EQ(walked[3].text, u"Yes");
  EXPECT_EQ(walked[3].position[0], 4);
}

}  // namespace
