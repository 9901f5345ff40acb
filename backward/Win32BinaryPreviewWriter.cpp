#include "backward/Win32BinaryPreviewWriter.h"

#include "backward/CPreviewerLauncher.h"
#include "backward/SourceModel.h"
#include "frame/ClassFactory.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "labels/TagTests.h"
#include "platform/CodePages.h"
#include "platform/PreviewFiles.h"
#include "platform/Registry.h"

namespace backward {

namespace {

using frame::HRESULT;
using platform::CodePages;

constexpr const char16_t* kCursorProperty = u"Cursor Position";
constexpr const char* kContextBanner = "\n\n########### Backward conversion started ###########\n\n";
constexpr const char* kCursorOutside =
    "Preview is only possible if the cursor is placed within a valid menu or dialog resource. \n\nPlease go back to "
    "Edit mode, place the cursor inside a valid menu or dialog resource (ensure that the enclosing boundary tags are "
    "valid)and try again.";
constexpr const char* kWrongKind =
    "Preview is only possible for menus, and dialogs, not for string, and version info resources.\n\nPlease go back "
    "to Edit mode, place the cursor inside a menu or dialog resource and try again.";
constexpr const char* kWriteUnexpected = "Unexpected error when accessing PreviewWriter method [Win32BinaryPreviewWriter ].";
constexpr const char* kStartUnexpected = "Unexpected error when accessing Initialize method [CResourceWriter ].";
constexpr const char* kTextUnexpected =
    "Unexpected error when accessing raw_Text  method [Win32BinaryPreviewWriter::raw_Text ].";
constexpr const char* kTagUnexpected = "Unexpected error when accessing preview method [Win32BinaryPreviewWriter:raw_Tag ].";

constexpr std::uint16_t kKindMenu = 4;
constexpr std::uint16_t kKindDialog = 5;
constexpr std::uint16_t kKindStringTable = 6;
constexpr std::uint16_t kKindVersionInfo = 16;
// The identifier remembered for version information, of which a binary has one.
constexpr char kVersionInfoId = '1';

const frame::ComponentInfo& Component() {
  return *frame::FindComponent(frame::kClsidWin32BinaryPreviewWriter);
}

// The characters between the first two double quotes of a tag, each unit
// narrowed to its low byte; empty when there are fewer than two quotes.
std::string QuotedId(const std::u16string& tagText) {
  const std::size_t open = tagText.find(u'"');
  if (open == std::u16string::npos) return {};
  const std::size_t close = tagText.find(u'"', open + 1);
  if (close == std::u16string::npos) return {};
  std::string id;
  for (std::size_t i = open + 1; i < close; ++i) id += static_cast<char>(tagText[i] & 0xFF);
  return id;
}

// Whether the piece collected before a tag ends the resource that was open,
// so that a cursor arriving now stands outside any resource.
bool EndsResource(const markup::CTagLabelPiece& last, const markup::CTagLabelPiece& next) {
  using markup::IsEndTagContaining;
  using markup::IsStartTagContaining;
  return IsEndTagContaining(last, u"/dialog") || IsEndTagContaining(last, u"/versioninfo") ||
         (IsEndTagContaining(last, u"</menu>") &&
          (IsStartTagContaining(next, u"menu id") || IsEndTagContaining(next, u"</menus>"))) ||
         IsEndTagContaining(last, u"/stringtable");
}

}  // namespace

HRESULT Win32BinaryPreviewWriter::Fail(std::string_view description, HRESULT code) {
  return frame::ReportError(Component(), description, frame::IPreviewFileWriter::kIid, code);
}

HRESULT Win32BinaryPreviewWriter::Fail(std::u16string_view description, HRESULT code) {
  return frame::ReportError(Component(), description, frame::IPreviewFileWriter::kIid, code);
}

HRESULT Win32BinaryPreviewWriter::InterfaceSupportsErrorInfo(const frame::IID& iid) {
  return iid == frame::IPreviewFileWriter::kIid || iid == frame::IWin32BinaryPreviewWriter::kIid ? frame::S_OK
                                                                                                   : frame::S_FALSE;
}

HRESULT Win32BinaryPreviewWriter::GetReport(std::u16string* report) {
  if (!report) return frame::E_POINTER;
  *report = writer_.report;
  return frame::S_OK;
}

HRESULT Win32BinaryPreviewWriter::GetLaunchFailure(std::u16string* failure) {
  if (!failure) return frame::E_POINTER;
  *failure = launchFailure_;
  return frame::S_OK;
}

HRESULT Win32BinaryPreviewWriter::GetPath(std::u16string* path) {
  if (!path) return frame::E_POINTER;
  // The file the conversion wrote: the target path, with the source's
  // extension when the target lacked it.
  *path = writer_.targetPath;
  return frame::S_OK;
}

HRESULT Win32BinaryPreviewWriter::IsAvailable(frame::VARIANT_BOOL* available) {
  if (!available) return frame::E_POINTER;
  *available = frame::VARIANT_TRUE;
  return frame::S_OK;
}

HRESULT Win32BinaryPreviewWriter::Initialize(const std::u16string& targetPath, std::int32_t sourceLanguage,
                                             std::int32_t targetLanguage, std::int32_t, std::int32_t,
                                             frame::IContext* context, frame::VARIANT_BOOL dual,
                                             frame::IEvents** ownSink) {
  try {
    if (!ownSink) return frame::E_POINTER;
    context_ = frame::ComPtr<frame::IContext>(context);
    targetPath_ = targetPath;
    targetLanguage_ = targetLanguage;
    dual_ = dual == frame::VARIANT_TRUE;
    writer_.targetPath = targetPath;
    writer_.targetLanguage = static_cast<std::uint16_t>(targetLanguage & 0xFFFF);
    // As for the writer: a document of one of the binary's languages is
    // paired with that language's resources only.
    if (sourceLanguage != frame::kEveryLanguage)
      reader_.SetLanguageFilter(static_cast<std::uint16_t>(sourceLanguage & 0xFFFF));
    frame::Trace(kContextBanner);
    frame::TraceF("\n\n\nFile %s is selected for dest file.\n", CodePages::ToAnsi(targetPath).c_str());
    rememberedKind_ = 0;
    rememberedId_.clear();
    cursor_ = documentStarted_ = endOfInput_ = false;
    filter_.Reset();
    sideReference_ = 0;
    previewPossible_ = true;
    *ownSink = static_cast<frame::IEvents*>(this);
    AddRef();
    return frame::S_OK;
  } catch (...) {
    return Fail(kWriteUnexpected, frame::E_FAIL);
  }
}

HRESULT Win32BinaryPreviewWriter::Property(frame::IProperty* property) {
  std::u16string name;
  if (property && frame::Succeeded(property->get_Name(&name)) && name == kCursorProperty) cursor_ = true;
  return frame::S_OK;
}

HRESULT Win32BinaryPreviewWriter::StartOfInput(frame::IDocumentInformation* information) {
  try {
    std::u16string source;
    std::int32_t unused = 0;
    if (information) {
      information->get_SourcePath(&source);
      information->get_SourceLanguage(&sideReference_);
      information->get_TargetLanguage(&unused);
    }
    OpenSource(reader_, writer_, source);
    documentStarted_ = true;
    return frame::S_OK;
  } catch (const frame::IOException& e) {
    accessFailure_ = e.Message();
    return frame::E_FAIL;
  } catch (...) {
    return Fail(kStartUnexpected, frame::E_FAIL);
  }
}

HRESULT Win32BinaryPreviewWriter::EndOfInput() {
  endOfInput_ = true;
  return frame::S_OK;
}

HRESULT Win32BinaryPreviewWriter::BeginSegment(frame::ISegment*) {
  filter_.BeginSegment();
  return frame::S_OK;
}

HRESULT Win32BinaryPreviewWriter::EndSegment() {
  filter_.EndSegment();
  return frame::S_OK;
}

void Win32BinaryPreviewWriter::Refuse(const char* message) {
  previewPossible_ = false;
  endOfInput_ = true;
  previewMessage_ = CodePages::FromAnsi(message);
}

HRESULT Win32BinaryPreviewWriter::Tag(frame::ITag* tag) {
  try {
    std::shared_ptr<markup::CTagLabelPiece> piece = filter_.TagPiece(tag);
    if (!cursorPassed_ && !writer_.pieces.empty() &&
        writer_.pieces.back()->PieceKind() == markup::CLabelPiece::Kind::Tag &&
        EndsResource(static_cast<const markup::CTagLabelPiece&>(*writer_.pieces.back()), *piece)) {
      rememberedKind_ = 0;
      rememberedId_.clear();
    }
    if (!filter_.Keeps(*piece)) return frame::S_OK;
    writer_.pieces.push_back(piece);
    TrackCursor(*piece);
    return frame::S_OK;
  } catch (...) {
    return Fail(kTagUnexpected, frame::E_FAIL);
  }
}

void Win32BinaryPreviewWriter::TrackCursor(const markup::CTagLabelPiece& piece) {
  if ((cursor_ && rememberedId_.empty()) || (markup::IsEndTagContaining(piece, u"/resources") && !cursorPassed_))
    Refuse(kCursorOutside);
  if (!cursor_) {
    const std::u16string& text = piece.tagText;
    if (markup::ContainsText(text, u"dialog id")) {
      rememberedKind_ = kKindDialog;
      rememberedId_ = QuotedId(text);
    } else if (markup::ContainsText(text, u"menu id")) {
      rememberedKind_ = kKindMenu;
      rememberedId_ = QuotedId(text);
    } else if (markup::ContainsText(text, u"versioninfo")) {
      rememberedKind_ = kKindVersionInfo;
      rememberedId_ = std::string(1, kVersionInfoId);
    } else if (markup::ContainsText(text, u"stringtable")) {
      rememberedKind_ = kKindStringTable;
    }
  }
  if (cursor_ && (rememberedKind_ == kKindStringTable || rememberedKind_ == kKindVersionInfo)) Refuse(kWrongKind);
  cursorPassed_ = cursor_;
}

HRESULT Win32BinaryPreviewWriter::Text(frame::IText* text) {
  try {
    if (auto piece = filter_.TextPiece(text)) writer_.pieces.push_back(std::move(piece));
    return frame::S_OK;
  } catch (...) {
    return Fail(kTextUnexpected, frame::E_FAIL);
  }
}

HRESULT Win32BinaryPreviewWriter::PassOn(std::int32_t value) {
  return context_ ? context_->PassOn(value) : frame::S_OK;
}

void Win32BinaryPreviewWriter::Preview() {
  writer_.ConvertBack(reader_.Resources(), model::ConversionMode::Preview);
  if (!writer_.firstError.empty()) return;
  const std::string file = CodePages::ToAnsi(writer_.targetPath);
  // The mark lets the next preview delete this file even when its previewer
  // has ended by then (a file system without marks keeps it instead), and
  // tells the previewer the language of the translated resources.
  platform::MarkAsPreview(file, writer_.targetLanguage);
  PreviewRequest request;
  request.previewFile = file;
  request.kind = rememberedKind_;
  request.id = rememberedId_;
  request.sourceSide = targetLanguage_ == sideReference_;
  request.dual = dual_;
  platform::Registry registry;
  const std::string failure = CPreviewerLauncher(registry).Launch(request);
  if (!failure.empty()) frame::ReportEvent(frame::kEventError, failure);
  launchFailure_ = CodePages::FromAnsi(failure);
}

HRESULT Win32BinaryPreviewWriter::Write(std::int32_t value) {
  try {
    if (!documentStarted_) {
      const HRESULT passed = PassOn(value);
      if (!previewPossible_) return Fail(std::u16string_view(previewMessage_), frame::E_FAIL);
      if (passed == frame::E_FAIL) return Fail(accessFailure_, frame::E_FAIL);
      return frame::S_OK;
    }
    if (!modelBuilt_) {
      // A preview without a resource of the binary would show a dialog
      // that is not there: it stops, naming the resource.
      if (BuildSourceModel(reader_, 2) != frame::S_OK)
        return Fail(UnreadableSourceMessage(reader_), frame::E_ACCESSDENIED);
      modelBuilt_ = true;
      PassOn(value);
      return frame::S_OK;
    }
    if (!endOfInput_) {
      PassOn(value);
      return frame::S_OK;
    }
    if (!previewPossible_) return Fail(std::u16string_view(previewMessage_), frame::E_FAIL);
    // A Write after the preview was made makes no second one: the collected
    // pieces were taken by the conversion.
    if (!converted_) {
      converted_ = true;
      Preview();
      if (!writer_.firstError.empty()) {
        writer_.DeleteUpdateFile();
        return Fail(std::u16string_view(writer_.firstError), frame::E_ACCESSDENIED);
      }
    }
    PassOn(value);
    return frame::S_OK;
  } catch (const frame::CVerificationException& e) {
    writer_.DeleteUpdateFile();
    return Fail(e.Message(), frame::E_ACCESSDENIED);
  } catch (const frame::Win32FilterException& e) {
    writer_.DeleteUpdateFile();
    return Fail(e.Message(), frame::E_FAIL);
  } catch (const frame::CParserException& e) {
    writer_.DeleteUpdateFile();
    return Fail(e.Message(), frame::E_FAIL);
  } catch (...) {
    writer_.DeleteUpdateFile();
    return Fail(kWriteUnexpected, frame::E_FAIL);
  }
}

HRESULT CreateWin32BinaryPreviewWriter(const frame::IID& iid, void** object) {
  return frame::CreateComponent<Win32BinaryPreviewWriter>(iid, object);
}

}  // namespace backward
