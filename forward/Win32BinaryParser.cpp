#include "forward/Win32BinaryParser.h"

#include <chrono>

#include "frame/ClassFactory.h"
#include "forward/ExtractResources.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "host/FrameworkObjectFactory.h"
#include "platform/CodePages.h"

namespace forward {

namespace {

constexpr const char* kStartBanner = "\n\n########## Forward conversion started ###########\n\n";
constexpr const char* kEndBanner = "\n\n########## Forward conversion finished ###########\n\n";
constexpr const char* kImageOpenFailed = "LoadLibraryExW function fails";
constexpr const char* kParsingFailed =
    "An Error has occured during parsing..!\n Please look at the system event application log for further details.";
constexpr const char* kInitializeUnexpected = "Unexpected error when accessing Initialize method.";
constexpr const char* kOpeningFailed =
    "An Error has occured during opening the Executable file..!\nPlease look at the system event application log "
    "for further details.";
constexpr const char* kParseUnexpected = "Unexpected error when accessing raw_Parse method.";

// Seconds since 1970 times 1000 plus the millisecond part.
std::int64_t TimeStamp() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Splits a millisecond stamp for printing: 1700000000123 gives 1700000000 seconds and 123
// milliseconds.
void TraceTime(const char* label, std::int64_t stamp) {
  frame::TraceF("%s%u secs and%d millies \n", label, static_cast<unsigned>(stamp / 1000),
                static_cast<int>(stamp % 1000));
}

std::optional<std::uint16_t> LanguageFilter(std::int32_t sourceLanguage) {
  if (sourceLanguage == frame::kEveryLanguage) return std::nullopt;
  return static_cast<std::uint16_t>(sourceLanguage & 0xFFFF);
}

// Dereferencing the lookup relies on kComponents holding an entry for this class identifier;
// without that entry the pointer would be null.
const frame::ComponentInfo& Component() {
  return *frame::FindComponent(frame::kClsidWin32BinaryParser);
}

}  // namespace

Win32BinaryParser::Win32BinaryParser() = default;

// Returns `code` unchanged, so a caller can record the error and return in one statement.
frame::HRESULT Win32BinaryParser::Fail(std::string_view description, frame::HRESULT code) {
  return frame::ReportError(Component(), description, frame::IFileParser::kIid, code);
}

// S_FALSE is a success code, so a caller must compare with S_OK and not just test Succeeded.
frame::HRESULT Win32BinaryParser::InterfaceSupportsErrorInfo(const frame::IID& iid) {
  return iid == frame::IFileParser::kIid || iid == frame::IWin32BinaryParser::kIid ? frame::S_OK : frame::S_FALSE;
}

frame::HRESULT Win32BinaryParser::Initialize(const std::u16string& sourcePath, std::int32_t sourceLanguage, std::int32_t,
                                             std::int32_t, std::int32_t, frame::IContext* context,
                                             frame::IEvents* sink) {
  try {
    initTime_ = TimeStamp();
    frame::Trace(kStartBanner);
    frame::TraceF("File \"%s\" is opened\n", platform::CodePages::ToAnsi(sourcePath).c_str());
    TraceTime("Start of initialize time is -> ", initTime_);
    if (reader_.InitialiseParser(sourcePath) != frame::S_OK) throw frame::Win32FilterException(kImageOpenFailed);
    sink_ = frame::ComPtr<frame::IEvents>(sink);
    reader_.SetEventSink(sink, Component(), frame::IFileParser::kIid);
    reader_.SetBatchSize(4);
    reader_.SetReleaseAfterOutput(true);
    reader_.SetLanguageFilter(LanguageFilter(sourceLanguage));
    reader_.EnumerateResources();
    if (!reader_.Resources().empty()) reader_.HoldContext(context);
    return frame::S_OK;
  } catch (const frame::Win32FilterException&) {
    return Fail(kParsingFailed, frame::E_FAIL);
  } catch (...) {
    return Fail(kInitializeUnexpected, frame::E_FAIL);
  }
}

frame::HRESULT Win32BinaryParser::Parse(std::int32_t) {
  frame::HRESULT extraction = frame::S_OK;
  try {
    parseStartTime_ = TimeStamp();
    TraceTime("Start of parser time is -> ", parseStartTime_);
    if (!sink_) return Fail(kParseUnexpected, frame::E_UNEXPECTED);
    frame::ComPtr<frame::IDocumentInformation> information = host::NewDocumentInformation();
    if (frame::HRESULT hr = sink_->StartOfInput(information.Get()); frame::Failed(hr))
      throw frame::Win32FilterException("StartOfInput failed");
    auto progress = [&](std::int32_t percent) {
      if (frame::HRESULT hr = reader_.ReportProgress(percent); frame::Failed(hr))
        throw frame::Win32FilterException("Progress failed");
    };
    if (reader_.ProgressEnabled()) progress(0);
    extraction = ExtractResources(reader_, true);
    if (reader_.ProgressEnabled()) {
      progress(100);
      reader_.ReleaseContext();
    }
    if (frame::HRESULT hr = sink_->EndOfInput(); frame::Failed(hr))
      throw frame::Win32FilterException("EndOfInput failed");
    if (extraction == frame::E_ACCESSDENIED) return Fail(kOpeningFailed, extraction);

    parseEndTime_ = TimeStamp();
    TraceTime("End of parser time is -> ", parseEndTime_);
    elapsedSeconds_ = static_cast<float>((parseEndTime_ - initTime_) * 0.001);
    frame::TraceF("\nThe total time from initalize to end of parser is -> %f \n", elapsedSeconds_);
    elapsedSeconds_ = static_cast<float>((parseEndTime_ - parseStartTime_) * 0.001);
    frame::TraceF("\nThe total time from start of parser to end of parser is -> %f \n", elapsedSeconds_);
    frame::Trace(kEndBanner);
    return frame::S_OK;
  } catch (const frame::CParserException& e) {
    reader_.ReleaseContext();
    return Fail(e.Message(), frame::E_FAIL);
  } catch (...) {
    reader_.ReleaseContext();
    return Fail(kParseUnexpected, frame::Failed(extraction) ? extraction : frame::E_FAIL);
  }
}

frame::HRESULT CreateWin32BinaryParser(const frame::IID& iid, void** object) {
  return frame::CreateComponent<Win32BinaryParser>(iid, object);
}

}  // namespace forward
