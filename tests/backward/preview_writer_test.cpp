// The preview writer fed by the parser directly, as a host with no editor
// would: the markup of the preview fixture, without a cursor position, or
// with one where the test puts it.
#include <gtest/gtest.h>

#include <filesystem>

#include "backward/Win32BinaryPreviewWriter.h"
#include "forward/Win32BinaryParser.h"
#include "frame/ComObject.h"
#include "host/CContext.h"
#include "host/FrameworkObjectFactory.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace frame;

constexpr const char* kOutside =
    "Preview is only possible if the cursor is placed within a valid menu or dialog resource. \n\nPlease go back to "
    "Edit mode, place the cursor inside a valid menu or dialog resource (ensure that the enclosing boundary tags are "
    "valid)and try again.";

// Passes the parser's events on to the preview writer as a host would: the
// document information names the source, and the cursor property stands
// before the first tag whose text holds `cursorBefore` (none when empty).
class CursorSink final : public ComObject<IEvents> {
 public:
  CursorSink(IEvents* next, std::u16string source, std::u16string cursorBefore)
      : next_(next), source_(std::move(source)), cursorBefore_(std::move(cursorBefore)) {}
  HRESULT Property(IProperty* p) override { return next_->Property(p); }
  HRESULT StartOfInput(IDocumentInformation* i) override {
    i->put_SourcePath(source_);
    return next_->StartOfInput(i);
  }
  HRESULT EndOfInput() override { return next_->EndOfInput(); }
  HRESULT BeginSegment(ISegment* s) override { return next_->BeginSegment(s); }
  HRESULT EndSegment() override { return next_->EndSegment(); }
  HRESULT Text(IText* t) override { return next_->Text(t); }
  HRESULT Tag(ITag* tag) override {
    std::u16string text;
    tag->get_Text(&text);
    if (!cursorBefore_.empty() && text.find(cursorBefore_) != std::u16string::npos) {
      next_->Property(host::NewProperty(u"Cursor Position", u"").Get());
      cursorBefore_.clear();
    }
    return next_->Tag(tag);
  }

 private:
  IEvents* next_;
  std::u16string source_;
  std::u16string cursorBefore_;
};

struct PreviewRun {
  HRESULT write = S_OK;
  std::string error;
};

PreviewRun RunPreview(const std::filesystem::path& out, const std::u16string& cursorBefore) {
  ComPtr<backward::Win32BinaryPreviewWriter> preview = MakeObject<backward::Win32BinaryPreviewWriter>();
  ComPtr<IEvents> sink;
  EXPECT_EQ(preview->Initialize(out.u16string(), 0, 0x407, 0, 0, nullptr, VARIANT_FALSE, sink.Put()), S_OK);
  const auto fixture = testsupport::Fixture("x86", "preview_cases.exe");
  ComPtr<CursorSink> cursor = MakeObject<CursorSink>(sink.Get(), fixture.u16string(), cursorBefore);
  ComPtr<host::CContext> context = MakeObject<host::CContext>(nullptr, nullptr);
  ComPtr<forward::Win32BinaryParser> parser = MakeObject<forward::Win32BinaryParser>();
  EXPECT_EQ(parser->Initialize(fixture.u16string(), 0, 0, 0, 0, context.Get(), cursor.Get()), S_OK);
  EXPECT_EQ(parser->Parse(0), S_OK);
  platform::ClearThreadErrorInfo();
  PreviewRun run;
  for (int i = 0; i < 3 && Succeeded(run.write); ++i) run.write = preview->Write(0);
  if (auto info = platform::TakeThreadErrorInfo()) run.error = platform::CodePages::ToUtf8(info->description);
  return run;
}

TEST(PreviewWriterTest, ACursorOutsideEveryResourceRefusesThePreviewAndWritesNothing) {
  struct Case {
    const char* name;
    std::u16string cursorBefore;
  };
  const Case cases[] = {
      // No cursor at all: the end tag of the resources refuses.
      {"no cursor", u""},
      // The cursor before the menus group opens: no resource is open.
      {"before the first resource", u"<menus>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = testsupport::FreshFolder("preview-writer") / "p.exe";
    const PreviewRun run = RunPreview(out, c.cursorBefore);
    EXPECT_EQ(run.write, E_FAIL);
    EXPECT_EQ(run.error, kOutside);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
