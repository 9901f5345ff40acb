#include "backward/Win32BinaryWriter.h"

#include <chrono>

#include "backward/SourceModel.h"
#include "frame/ClassFactory.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "platform/CodePages.h"

namespace backward {

namespace {

using frame::HRESULT;

constexpr const char* kStartBanner = "\n\n########## Backward conversion started ###########\n\n";
constexpr const char* kContextBanner = "\n\n########### Backward conversion started ###########\n\n";
constexpr const char* kEndBanner = "\n\n########## Backward conversion finished ###########\n\n";
constexpr const char* kWriteUnexpected = "Unexpected exception occured accessing [Win32BinaryWriter.raw_Write]";
constexpr const char* kInitializeUnexpected = "Unexpected error when accessing [Win32BinaryWriter.Initialize ]";
constexpr const char* kEventUnexpected = "Unexpected error when accessing Initialize method [Win32BinaryWriter ].";
constexpr const char* kTextUnexpected = "Unexpected error when accessing raw_Text  method [Win32BinaryWriter ].";

std::int64_t TimeStamp() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Splits milliseconds into seconds and a remainder: a stamp of 12345 is traced as "12 secs and345
// millies". The stamps passed in are clock times, not durations.
void TraceTime(const char* label, std::int64_t stamp) {
  frame::TraceF("%s%u secs and%d millies \n", label, static_cast<unsigned>(stamp / 1000),
                static_cast<int>(stamp % 1000));
}


// The component table must hold this class, since the lookup's result is dereferenced as it comes.
const frame::ComponentInfo& Component() {
  return *frame::FindComponent(frame::kClsidWin32BinaryWriter);
}

}  // namespace

// Both overloads report under IFileWriter's id, which InterfaceSupportsErrorInfo must therefore
// keep answering with S_OK.
HRESULT Win32BinaryWriter::Fail(std::string_view description, HRESULT code) {
  return frame::ReportError(Component(), description, frame::IFileWriter::kIid, code);
}

HRESULT Win32BinaryWriter::Fail(std::u16string_view description, HRESULT code) {
  return frame::ReportError(Component(), description, frame::IFileWriter::kIid, code);
}

HRESULT Win32BinaryWriter::InterfaceSupportsErrorInfo(const frame::IID& iid) {
  return iid == frame::IFileWriter::kIid || iid == frame::IWin32BinaryWriter::kIid ? frame::S_OK : frame::S_FALSE;
}

HRESULT Win32BinaryWriter::GetReport(std::u16string* report) {
  if (!report) return frame::E_POINTER;
  *report = writer_.report;
  return frame::S_OK;
}

HRESULT Win32BinaryWriter::GetOutcome(std::u16string* targetPath, std::int32_t* resourcesWritten) {
  if (!targetPath || !resourcesWritten) return frame::E_POINTER;
  *targetPath = writer_.targetPath;
  *resourcesWritten = static_cast<std::int32_t>(writer_.resourcesWritten);
  return frame::S_OK;
}

HRESULT Win32BinaryWriter::Initialize(const std::u16string& targetPath, std::int32_t sourceLanguage,
                                      std::int32_t targetLanguage, std::int32_t options, std::int32_t,
                                      frame::IContext* context, frame::IEvents** ownSink) {
  try {
    if (!ownSink) return frame::E_POINTER;
    initialiseStart_ = TimeStamp();
    frame::Trace(kStartBanner);
    frame::TraceF("Target file \"%s\" is saved.\n", platform::CodePages::ToAnsi(targetPath).c_str());
    TraceTime("Start of initialize time is -> ", initialiseStart_);
    context_ = frame::ComPtr<frame::IContext>(context);
    writer_.targetPath = targetPath;
    writer_.targetLanguage = static_cast<std::uint16_t>(targetLanguage & 0xFFFF);
    writer_.keepSource = (options & frame::kWriteKeepSource) != 0;
    if (sourceLanguage != frame::kEveryLanguage)
      reader_.SetLanguageFilter(static_cast<std::uint16_t>(sourceLanguage & 0xFFFF));
    writer_.firstError.clear();
    writer_.report.clear();
    frame::Trace(kContextBanner);
    frame::TraceF("\n\n\nFile %s is selected for dest file.\n", platform::CodePages::ToAnsi(targetPath).c_str());
    filter_.Reset();
    documentStarted_ = endOfInput_ = false;
    *ownSink = static_cast<frame::IEvents*>(this);
    AddRef();
    return frame::S_OK;
  } catch (...) {
    return Fail(kInitializeUnexpected, frame::E_FAIL);
  }
}

HRESULT Win32BinaryWriter::Property(frame::IProperty*) {
  return frame::S_OK;
}

HRESULT Win32BinaryWriter::StartOfInput(frame::IDocumentInformation* information) {
  try {
    std::u16string source;
    if (information) information->get_SourcePath(&source);
    OpenSource(reader_, writer_, source);
    documentStarted_ = true;
    return frame::S_OK;
  } catch (const frame::IOException& e) {
    accessFailure_ = e.Message();
    return frame::E_ACCESSDENIED;
  } catch (...) {
    return Fail(kEventUnexpected, frame::E_FAIL);
  }
}

// Nothing is converted here: the flag lets a later Write do so, provided an earlier one has built
// the model.
HRESULT Win32BinaryWriter::EndOfInput() {
  endOfInput_ = true;
  return frame::S_OK;
}

HRESULT Win32BinaryWriter::BeginSegment(frame::ISegment*) {
  filter_.BeginSegment();
  return frame::S_OK;
}

HRESULT Win32BinaryWriter::EndSegment() {
  filter_.EndSegment();
  return frame::S_OK;
}

HRESULT Win32BinaryWriter::Tag(frame::ITag* tag) {
  try {
    auto piece = filter_.TagPiece(tag);
    if (filter_.Keeps(*piece)) writer_.pieces.push_back(std::move(piece));
    return frame::S_OK;
  } catch (...) {
    return Fail(kEventUnexpected, frame::E_FAIL);
  }
}

HRESULT Win32BinaryWriter::Text(frame::IText* text) {
  try {
    if (auto piece = filter_.TextPiece(text)) writer_.pieces.push_back(std::move(piece));
    return frame::S_OK;
  } catch (...) {
    return Fail(kTextUnexpected, frame::E_FAIL);
  }
}

HRESULT Win32BinaryWriter::PassOn(std::int32_t value) {
  return context_ ? context_->PassOn(value) : frame::S_OK;
}

HRESULT Win32BinaryWriter::Write(std::int32_t value) {
  try {
    if (!documentStarted_) {
      if (PassOn(value) == frame::E_FAIL) throw frame::IOException(accessFailure_, "Win32BinaryWriter", "raw_Write");
      return frame::S_OK;
    }
    if (!modelBuilt_) {
      writeStart_ = TimeStamp();
      TraceTime("Start of writer time is -> ", writeStart_);
      // A resource that cannot be read would be missing from the model and
      // so from the target: the conversion stops here, naming it.
      if (BuildSourceModel(reader_, 2) != frame::S_OK)
        return Fail(UnreadableSourceMessage(reader_), frame::E_ACCESSDENIED);
      modelBuilt_ = true;
      PassOn(value);
      return frame::S_OK;
    }
    // A Write after the conversion has run converts nothing again: the
    // collected pieces were taken by it.
    if (!endOfInput_ || converted_) {
      PassOn(value);
      return frame::S_OK;
    }
    converted_ = true;
    writer_.ConvertBack(reader_.Resources(), model::ConversionMode::Write);
    if (!writer_.firstError.empty()) return Fail(std::u16string_view(writer_.firstError), frame::E_ACCESSDENIED);
    writeEnd_ = TimeStamp();
    TraceTime("End of Writer time is -> ", writeEnd_);
    frame::TraceF("\nThe total time from initalize to end of Writer is -> %f \n",
                  (writeEnd_ - initialiseStart_) * 0.001);
    frame::TraceF("\nThe total time from start of writer to end of writer is -> %f \n",
                  (writeEnd_ - writeStart_) * 0.001);
    frame::Trace(kEndBanner);
    PassOn(value);
    return frame::S_OK;
  } catch (const frame::CVerificationException& e) {
    writer_.DeleteUpdateFile();
    return Fail(e.Message(), frame::E_FAIL);
  } catch (const frame::IOException& e) {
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

HRESULT CreateWin32BinaryWriter(const frame::IID& iid, void** object) {
  return frame::CreateComponent<Win32BinaryWriter>(iid, object);
}

}  // namespace backward
