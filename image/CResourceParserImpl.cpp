#include "image/CResourceParserImpl.h"

#include <cstdio>
#include <stdexcept>

#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "image/LanguageText.h"
#include "model/ResourceFactory.h"
#include "model/menus/CMenuResource.h"
#include "platform/ByteCursor.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace image {

namespace {

constexpr const char* kForwardBanner = "\n\n##########   Forward conversion started     #######\n\n";
constexpr const char* kSourceNotFound =
    "Source file not found, make sure the source file is present in the following path.\n('%s'.)";
constexpr const char* kClassName = "CResourceParserImpl";
// Resources under the neutral language belong to every language of a binary.
constexpr std::uint16_t kNeutralLanguage = 0;

/// A progress call that fails ends the extraction, as a failing host call.
class ProgressFailure : public std::runtime_error {
 public:
  explicit ProgressFailure(frame::HRESULT hr) : std::runtime_error("Progress failed"), status(hr) {}
  frame::HRESULT status;
};

std::string Trim(const std::string& text) {
  const char* whitespace = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(whitespace);
  // Text of whitespace alone has no first character to keep and gives an empty string. Otherwise "
  // ab " has first 2 and last 3, so two characters are taken.
  if (first == std::string::npos) return {};
  std::size_t last = text.find_last_not_of(whitespace);
  return text.substr(first, last - first + 1);
}

// Formats twice: the first pass only measures, the second fills a string of that length. `format`
// must take exactly one string argument. A failed measurement gives an empty string.
std::string Format(const char* format, const std::string& argument) {
  int length = std::snprintf(nullptr, 0, format, argument.c_str());
  std::string result(static_cast<std::size_t>(std::max(length, 0)), '\0');
  // The extra one is for the terminating null, which lands on the string's own terminator.
  std::snprintf(result.data(), result.size() + 1, format, argument.c_str());
  return result;
}

// The name a resource is looked up by, as the resource services take it.
platform::ResourceId LookupId(const model::LookupName& name) {
  if (const auto* number = std::get_if<std::uint16_t>(&name)) return platform::ResourceId(*number);
  // AddEntry keeps a named resource's name in the ANSI code page, so it is widened again for the
  // lookup.
  return platform::ResourceId(platform::CodePages::FromAnsi(std::get<std::string>(name)));
}

}  // namespace

CResourceParserImpl::CResourceParserImpl() = default;
CResourceParserImpl::~CResourceParserImpl() = default;

std::string CResourceParserImpl::NarrowSourcePath() const {
  return platform::CodePages::ToAnsi(sourcePath_);
}

frame::HRESULT CResourceParserImpl::OpenImage() {
  // The data pointers of a previous image die with it.
  handle_.reset();
  data_ = {};
  image_ = platform::PeImage::Open(NarrowSourcePath());
  if (ReportLastError() == 1 || !image_) {
    image_.reset();
    return frame::E_ACCESSDENIED;
  }
  return frame::S_OK;
}

frame::HRESULT CResourceParserImpl::InitialiseParser(const std::u16string& path) {
  ReleaseImage();
  sourcePath_ = path;
  frame::Trace(kForwardBanner);
  platform::SetLastError(platform::kErrorSuccess);
  return OpenImage();
}

frame::HRESULT CResourceParserImpl::InitialiseParserSettings(const std::u16string& path) {
  ReleaseImage();
  sourcePath_ = path;
  // Throws for a missing file before any open is tried. By then the earlier image is already
  // released and sourcePath_ names the new file.
  IsFileExist();
  // Cleared after the file check, so that OpenImage judges only what opening the image reports.
  platform::SetLastError(platform::kErrorSuccess);
  return OpenImage();
}

void CResourceParserImpl::IsFileExist() const {
  const std::string path = NarrowSourcePath();
  if (platform::FileExists(path)) return;
  frame::Trace(Format("Cannot find the file %s\n", path));
  throw frame::IOException(Format(kSourceNotFound, path), kClassName, "IsFileExist");
}

void CResourceParserImpl::EnumerateResources() {
  if (!image_) return;
  image_->EnumTypes([&](const platform::ResourceId& type) {
    if (!type.isNumber() || !model::IsTranslatableKind(type.number())) return true;
    image_->EnumNames(type, [&](const platform::ResourceId& name) {
      try {
        image_->EnumLanguages(type, name, [&](std::uint16_t language) {
          if (languageFilter_ && language != *languageFilter_ && language != kNeutralLanguage) return true;
          AddEntry(type, name, language);
          return true;
        });
        // The directory names these too, as the system's enumeration does;
        // they are listed so that extraction fails on them where their data
        // cannot be loaded, instead of leaving them out in silence.
        for (const platform::UnloadableResource& lost : image_->resources().unloadable())
          if (lost.entry.type == type && lost.entry.name == name) AddEntry(type, name, lost.entry.language);
      } catch (const frame::Win32FilterException&) {
        throw;  // ends the whole enumeration
      } catch (const std::exception&) {
        // Skips the remaining languages of this name; the entries made so
        // far stay and the enumeration goes on with the next name.
      }
      return true;
    });
    return true;
  });
}

void CResourceParserImpl::AddEntry(const platform::ResourceId& type, const platform::ResourceId& name,
                                   std::uint16_t language) {
  const auto kind = static_cast<model::ResourceKind>(type.number());
  std::unique_ptr<model::CResource> entry = model::CreateResource(kind);
  if (type.number() != lastKind_) {
    lastKind_ = type.number();
    entry->firstOfKind = 1;
    entry->lastOfKind = 1;
  } else if (!resources_.empty()) {
    resources_.back()->lastOfKind = 0;
    entry->lastOfKind = 1;
  }
  entry->language = language;
  entry->codePage = CodePageFromLanguage(language);
  std::string text;
  if (name.isNumber()) {
    text = std::to_string(name.number());
    entry->lookupName = name.number();
  } else {
    text = platform::CodePages::ToAnsi(name.name());
    entry->lookupName = text;
  }
  entry->identifierText = Trim(text);
  entry->size = GetSizeofResource(*entry);
  if (kind == model::ResourceKind::Menu) ReadMenuHeader(*entry);
  resources_.push_back(std::move(entry));
  const model::CResource& added = *resources_.back();
  frame::TraceF("Enumerating the resource %d id = %s language id = %ld\n", static_cast<int>(kind),
                added.identifierText.c_str(), static_cast<long>(added.language));
}

void CResourceParserImpl::ReadMenuHeader(model::CResource& entry) {
  // The cast relies on AddEntry calling this for entries of the menu kind alone.
  auto& menu = static_cast<model::CMenuResource&>(entry);
  std::optional<platform::ResourceHandle> handle = FindEntry(entry);
  if (!handle) return;  // a menu that cannot be loaded keeps its defaults
  try {
    platform::ByteCursor cursor(image_->Data(*handle));
    std::uint16_t first = cursor.read16();
    // The first field decides the layout: an extended menu goes on with a 16-bit offset and a
    // 32-bit help id, any other with a 16-bit header size. Extended data of six bytes sets version
    // and headerOffset, then the help id runs out and keeps its default.
    if (first == model::CMenuResource::kExtendedMenuVersion) {
      menu.version = first;
      menu.headerOffset = cursor.read16();
      menu.helpId = cursor.read32();
    } else {
      menu.version = first;
      menu.headerSize = cursor.read16();
    }
  } catch (const platform::CursorError&) {
    // A header shorter than its fields: the menu reader reports it when it
    // reads the menu; what was read so far stays.
  }
}

std::optional<platform::ResourceHandle> CResourceParserImpl::FindEntry(const model::CResource& entry) const {
  if (!image_) {
    // Leaves an error behind, so that callers who check the last error see a failure as well as an
    // empty result.
    platform::SetLastError(platform::kErrorInvalidHandle);
    return std::nullopt;
  }
  return image_->Find(platform::ResourceId(static_cast<std::uint16_t>(entry.Kind())), LookupId(entry.lookupName),
                      entry.language);
}

const platform::UnloadableResource* CResourceParserImpl::FindUnloadable(const model::CResource& entry) const {
  if (!image_) return nullptr;
  const platform::ResourceId type(static_cast<std::uint16_t>(entry.Kind()));
  const platform::ResourceId name = LookupId(entry.lookupName);
  for (const platform::UnloadableResource& lost : image_->resources().unloadable())
    if (lost.entry.type == type && lost.entry.name == name && lost.entry.language == entry.language) return &lost;
  return nullptr;
}

int CResourceParserImpl::GetResourceBuffer(const model::CResource& entry) {
  loadFailure_.clear();
  if (const platform::UnloadableResource* lost = FindUnloadable(entry)) {
    // Loading fails as the system's would for data outside the image; the
    // event log says which resource it was.
    handle_.reset();
    data_ = {};
    loadFailure_ = "the resource " + entry.identifierText + " of type " +
                   std::to_string(static_cast<int>(entry.Kind())) + ", language " + std::to_string(entry.language) +
                   ", cannot be loaded: " + lost->reason;
    frame::TraceF("Cannot load %s\n", loadFailure_.c_str());
    frame::ReportEvent(frame::kEventError, "CResourceParserImpl::GetResourceBuffer: " + loadFailure_);
    return 1;
  }
  try {
    platform::SetLastError(platform::kErrorSuccess);
    handle_ = FindEntry(entry);
    // Loading: the handle must name a resource of this image.
    if (ReportLastError() == 1 || !handle_) return 1;
    data_ = image_->Data(*handle_);
    // Locking: the data must lie inside the file.
    if (ReportLastError() == 1) return 1;
    return 0;
  } catch (...) {
    return 1;
  }
}

std::uint32_t CResourceParserImpl::GetSizeofResource(const model::CResource& entry) {
  platform::SetLastError(platform::kErrorSuccess);
  // The size stands in the data entry, which the directory could read.
  if (const platform::UnloadableResource* lost = FindUnloadable(entry)) return lost->entry.size;
  std::optional<platform::ResourceHandle> handle = FindEntry(entry);
  if (!handle) throw frame::Win32FilterException("CResourceParserImpl::GetSizeofResource");
  return image_->Size(*handle);
}

// Drops the handle and the span before the image they refer to. The source path and the resource
// list stay.
void CResourceParserImpl::ReleaseImage() {
  handle_.reset();
  data_ = {};
  image_.reset();
}

void CResourceParserImpl::SetEventSink(frame::IEvents* sink, const frame::ComponentInfo& component,
                                       const frame::IID& iid) {
  sink_ = frame::ComPtr<frame::IEvents>(sink);
  component_ = &component;
  componentIid_ = iid;
}

const frame::ComponentInfo& CResourceParserImpl::Component() const {
  static const frame::ComponentInfo kNoComponent{};
  return component_ ? *component_ : kNoComponent;
}

void CResourceParserImpl::HoldContext(frame::IContext* context) {
  context_ = frame::ComPtr<frame::IContext>(context);
  progressEnabled_ = static_cast<bool>(context_);
}

void CResourceParserImpl::ReleaseContext() {
  context_.Reset();
  progressEnabled_ = false;
}

frame::HRESULT CResourceParserImpl::ReportProgress(std::int32_t percent) {
  return context_ ? context_->Progress(percent) : frame::S_OK;
}

void CResourceParserImpl::StartProgress() {
  progressTotal_ = static_cast<double>(resources_.size());
  progressDone_ = 0;
}

void CResourceParserImpl::CountAsDone() {
  if (!progressEnabled_ || !context_) return;
  progressDone_ += 1;
  const auto percent = static_cast<std::int32_t>(progressDone_ / progressTotal_ * 100);
  if (frame::HRESULT hr = context_->Progress(percent); frame::Failed(hr)) throw ProgressFailure(hr);
}

}  // namespace image
