// `quorvane preview DOC --at LINE[:COL] [-o PREVIEW] [--language LCID]
// [--dual] [--source-side]`:
// the dialog or menu of the document at a line (and column) shown as it
// will look translated. The preview writer component converts the document
// into the preview file and starts the previewer on that resource, which
// writes a page beside the file; the editor's cursor is the position given.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/DocumentInput.h"
#include "cli/ParserRun.h"
#include "cli/SourceLanguage.h"
#include "frame/Components.h"
#include "host/CContext.h"
#include "host/ComponentLoader.h"
#include "host/FrameworkObjectFactory.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentStreamer.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/PreviewFiles.h"
#include "platform/Registry.h"

namespace cli {

namespace {

using platform::CodePages;

// The framework calls Write until the preview is made: the first builds
// the model, the next converts and starts the previewer.
constexpr int kWriteCalls = 3;
constexpr const char16_t* kCursorProperty = u"Cursor Position";
constexpr const char* kPreviewSuffix = ".preview";

struct CursorPosition {
  std::size_t line = 0;
  std::optional<std::size_t> column;  // none: the line's first character other than blank
};

std::size_t PositiveNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value == 0 || text[0] == '-')
    throw UsageError("preview: --at wants LINE or LINE:COL, numbers from 1; " + what + " '" + text + "' is not one");
  return static_cast<std::size_t>(value);
}

CursorPosition ParsePosition(const std::string& text) {
  CursorPosition position;
  const std::size_t colon = text.find(':');
  position.line = PositiveNumber(text.substr(0, colon), "the line");
  if (colon != std::string::npos) position.column = PositiveNumber(text.substr(colon + 1), "the column");
  return position;
}

// The byte offset of a line and column of the document (columns count
// characters, as an editor does); nothing when the document is shorter.
std::optional<std::size_t> OffsetOf(std::string_view bytes, const CursorPosition& position) {
  std::size_t offset = 0;
  for (std::size_t line = 1; line < position.line; ++line) {
    const std::size_t end = bytes.find('\n', offset);
    if (end == std::string_view::npos) return std::nullopt;
    offset = end + 1;
  }
  if (offset >= bytes.size()) return std::nullopt;
  if (!position.column) {
    while (offset < bytes.size() && (bytes[offset] == ' ' || bytes[offset] == '\t')) ++offset;
    return offset;
  }
  for (std::size_t column = 1; column < *position.column; ++column) {
    if (offset >= bytes.size() || bytes[offset] == '\n') return offset;  // past the end of its line
    ++offset;
    while (offset < bytes.size() && (static_cast<unsigned char>(bytes[offset]) & 0xC0) == 0x80) ++offset;
  }
  return offset;
}

// Plays the document into the preview writer with the cursor property at
// the position: inside a start tag the cursor stands after it (in the
// resource the tag opens), inside any other element before it (a cursor on
// a resource's end tag is still in that resource).
class CursorPlacement {
 public:
  CursorPlacement(host::CDocumentEventSender& sender, frame::IEvents* sink, std::size_t cursor, bool sourceSide)
      : sender_(sender), sink_(sink), cursor_(cursor), sourceSide_(sourceSide) {}

  frame::HRESULT Event(host::DocumentEvent&& event, std::size_t offset) {
    frame::HRESULT hr = frame::S_OK;
    if (pending_) {
      if (!placed_ && pendingOffset_ <= cursor_ && cursor_ < offset) hr = SendPendingAround();
      if (frame::Succeeded(hr) && pending_) hr = sender_.Send(*pending_);
    } else if (!placed_ && offset > cursor_) {
      hr = SendCursor();
    }
    // The source side previews the untranslated text.
    if (auto* segment = std::get_if<host::DocumentSegment>(&event); segment && sourceSide_) segment->target.reset();
    pending_ = std::move(event);
    pendingOffset_ = offset;
    return hr;
  }

  frame::HRESULT Finish() {
    frame::HRESULT hr = frame::S_OK;
    if (pending_) {
      if (!placed_ && pendingOffset_ <= cursor_) hr = SendPendingAround();
      if (frame::Succeeded(hr) && pending_) hr = sender_.Send(*pending_);
      pending_.reset();
    }
    return hr;
  }

 private:
  frame::HRESULT SendCursor() {
    placed_ = true;
    return sink_->Property(host::NewProperty(kCursorProperty, u"").Get());
  }

  frame::HRESULT SendPendingAround() {
    const auto* tag = std::get_if<host::DocumentTag>(&*pending_);
    if (tag && tag->kind == host::DocumentTagKind::kStart) {
      frame::HRESULT hr = sender_.Send(*pending_);
      pending_.reset();
      return frame::Failed(hr) ? hr : SendCursor();
    }
    return SendCursor();
  }

  host::CDocumentEventSender& sender_;
  frame::IEvents* sink_;
  std::size_t cursor_;
  bool sourceSide_;
  bool placed_ = false;
  std::optional<host::DocumentEvent> pending_;
  std::size_t pendingOffset_ = 0;
};

}  // namespace

int RunPreview(const std::vector<std::string>& arguments) {
  std::string documentPath, preview;
  std::optional<CursorPosition> position;
  std::optional<std::int32_t> language;
  bool dual = false, sourceSide = false;
  const CommandLine line = ParseCommandLine(
      "preview", arguments,
      {{"output", 'o', true}, {"at", 0, true}, {"language", 0, true}, {"dual"}, {"source-side"}});
  for (const auto& [name, value] : line.options) {
    if (name == "output")
      preview = value;
    else if (name == "at")
      position = ParsePosition(value);
    else if (name == "language")
      language = ParseTargetLanguageOption("preview", "--language", value);
    else if (name == "dual")
      dual = true;
    else
      sourceSide = true;
  }
  documentPath = line.SingleOperand("preview", "DOC");
  if (documentPath.empty()) throw UsageError("preview: DOC is missing");
  if (!position) throw UsageError("preview: --at LINE[:COL] is missing");
  if (preview.empty()) preview = documentPath + kPreviewSuffix;

  std::optional<platform::ImageBytes> bytes = OpenDocument(documentPath);
  if (!bytes) return kExitFailure;
  const std::string_view text(reinterpret_cast<const char*>(bytes->View().data()), bytes->View().size());
  const std::optional<std::size_t> cursor = OffsetOf(text, *position);
  if (!cursor) throw UsageError("preview: " + documentPath + " has no line " + std::to_string(position->line));

  platform::Registry registry;
  host::ComponentLoader loader(registry, host::ComponentLoader::BesideProgram{});
  frame::HRESULT hr = frame::S_OK;
  std::string error;
  frame::ComPtr<frame::IPreviewFileWriter> writer =
      loader.Create<frame::IPreviewFileWriter>(frame::kProgIdPreviewWriter, &hr, &error);
  if (!writer) {
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return kExitFailure;
  }
  frame::ComPtr<host::CContext> context = frame::MakeObject<host::CContext>(nullptr, nullptr);
  frame::ComPtr<frame::IEvents> sink;
  platform::ClearThreadErrorInfo();
  std::optional<host::CDocumentEventSender> sender;
  std::optional<CursorPlacement> placement;
  try {
    host::ReadPlacedDocumentEvents(
        text, documentPath,
        [&](const host::CBilingualDocument& header) {
          if (!language) language = header.targetLanguage;
          if (!language)
            throw UsageError("preview: " + documentPath + " names no target language; give one with --language LCID");
          hr = writer->Initialize(CodePages::FromAnsi(AbsolutePath(preview)),
                                  header.sourceLanguage.value_or(frame::kEveryLanguage), *language, 0, 0, context.Get(),
                                  dual ? frame::VARIANT_TRUE : frame::VARIANT_FALSE, sink.Put());
          if (frame::Failed(hr)) return;
          // The side reference: equal to the target language for the source
          // side, any other value for the translated side.
          frame::ComPtr<frame::IDocumentInformation> information = host::NewDocumentInformation();
          information->put_SourcePath(header.sourcePath);
          information->put_SourceLanguage(sourceSide ? *language : ~*language);
          information->put_TargetLanguage(*language);
          hr = sink->StartOfInput(information.Get());
          sender.emplace(sink.Get());
          placement.emplace(*sender, sink.Get(), *cursor, sourceSide);
        },
        [&](host::DocumentEvent&& event, std::size_t offset) {
          if (frame::Succeeded(hr) && placement) hr = placement->Event(std::move(event), offset);
        });
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
  if (frame::Succeeded(hr) && placement) hr = placement->Finish();
  if (frame::Succeeded(hr) && sender) hr = sender->End();
  for (int i = 0; i < kWriteCalls && frame::Succeeded(hr); ++i) hr = writer->Write(0);
  if (frame::Failed(hr)) {
    std::fprintf(stderr, "quorvane: %s\n", NamingVerify(ComponentErrorText(hr), documentPath).c_str());
    return kExitFailure;
  }
  std::u16string report, launchFailure, written;
  if (auto reporter = writer.As<frame::IConversionReport>()) reporter->GetReport(&report);
  if (auto launch = writer.As<frame::IPreviewLaunch>()) launch->GetLaunchFailure(&launchFailure);
  writer->GetPath(&written);
  if (!report.empty()) std::fprintf(stderr, "%s\n", NamingVerify(CodePages::ToUtf8(report), documentPath).c_str());
  const std::string file = CodePages::ToAnsi(written);
  if (!launchFailure.empty()) {
    std::fprintf(stderr, "quorvane: %s\nThe preview file is %s\n", CodePages::ToUtf8(launchFailure).c_str(),
                 file.c_str());
    std::printf("%s\n", file.c_str());
    return kExitFailure;
  }
  std::printf("%s\n", platform::PreviewPagePath(file).c_str());
  return kExitSuccess;
}

}  // namespace cli
