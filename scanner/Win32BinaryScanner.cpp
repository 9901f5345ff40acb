/*
 * Decides whether a binary's resources can be translated and written back. Initialize stores the
 * path and clears the results of an earlier file; Scan then walks types, names and languages
 * through RunScan, which hands each resource to CheckResource. The first translatable resource
 * also triggers UpdateTest, which removes and restores it in a temporary copy. A failed check
 * leaves its code in scanError_ and stops the walk; RunScan turns the code into a message and
 * throws, and Scan converts exceptions into reported HRESULTs. Initialize has to come before each
 * Scan, because the identifiers and first language are kept in members.
 */
#include "scanner/Win32BinaryScanner.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "frame/ClassFactory.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "image/LanguageText.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/PeImage.h"
#include "platform/ResourceUpdateFile.h"
#include "scanner/CSnifferCopy.h"

namespace scanner {

namespace {

constexpr const char* kStartBanner = "\n\n\n********** Sniffer Started***************\n\n";
constexpr const char* kSourceCodePageLine = "CodePage of source language is -> %u \n";
constexpr const char* kEndBanner = "\n\n*********Sniffer has been finished************\n\n";
constexpr const char* kFileNotFound = "File not found";
constexpr const char* kCannotLoad = "Cannot load the file\n";
constexpr const char* kEnumerating = "Enumerating the resources........\n\n";
constexpr const char* kEnumerationDone = "\nEnumeration had done.\n\n";
constexpr const char* kTranslatableItems = "Exe having translatable items\n";
constexpr const char* kFirstLanguage = "First resource language is %u\n";
constexpr const char* kDuplicateIdLine = "The exe having duplicate resource id\n";
constexpr const char* kCopyCreated = "Temproary exe %s created.\n";
constexpr const char* kBeginUpdateFailed =
    "\n---------------Cannot update this resource(BeginUpdateResource).----------------\n\n";
constexpr const char* kUpdateFailed =
    "\n---------------Cannot update this resource(UpdateResource).----------------\n\n";
constexpr const char* kEndUpdateFailed =
    "\n---------------Cannot update this resource(EndUpdateResource).----------------\n\n";
constexpr const char* kScanUnexpected = "Unexpected error when accessing Scan method.";

constexpr const char* kInvalidFormat = "The selected file appears to be of an invalid or unsupported format\n";
constexpr const char* kNoTemporaryCopyMessage =
    "The selected file cannot be scanned\n(A temporary copy of it cannot be created in its folder: ";

// The numeric resource types whose texts the converters translate.
bool IsTranslatableKind(const platform::ResourceId& type) {
  // A type given by name is not translatable, whatever its name. CheckResource relies on this when
  // it calls type.number() for its key.
  if (!type.isNumber()) return false;
  switch (type.number()) {
    case 4:    // menu
    case 5:    // dialog
    case 6:    // string table
    case 16:   // version information
    case 240:  // dialog init data
      return true;
    default: return false;
  }
}

// A numeric identifier in decimal, a name as it is, in the ANSI code page.
std::string NameText(const platform::ResourceId& name) {
  return name.isNumber() ? std::to_string(name.number()) : platform::CodePages::ToAnsi(name.name());
}

// The size of a file in bytes, -1 when it cannot be opened.
long FileSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  // Seeking to the end makes ftell return the length; a failed seek gives -1, like a file that
  // cannot be opened.
  long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  std::fclose(file);
  return size;
}

// One update of the copy: `data` empty removes the resource, otherwise it is
// written. A failed transaction leaves the copy as it was; only the size
// comparison of the update test judges the outcome.
void UpdateTransaction(platform::ResourceUpdateFile* updates, const platform::ResourceId& type,
                       const platform::ResourceId& name, std::uint16_t language, std::span<const std::uint8_t> data) {
  // Null means that the copy could not be opened for updating. That is only traced, and the caller
  // carries on.
  if (!updates) {
    frame::Trace(kBeginUpdateFailed);
    return;
  }
  if (!updates->Update(type, name, language, data)) frame::Trace(kUpdateFailed);
}

// The component must be registered under this class id, as the lookup result is dereferenced
// directly.
const frame::ComponentInfo& Component() {
  return *frame::FindComponent(frame::kClsidWin32BinaryScanner);
}

}  // namespace

Win32BinaryScanner::Win32BinaryScanner(std::chrono::milliseconds updateWait) : updateWait_(updateWait) {}
Win32BinaryScanner::~Win32BinaryScanner() = default;

// Builds the text shown for a scan code. A code without a text gives an empty string, which
// RunScan takes as "no rejection", so a new error code needs a case here or its failure passes
// silently.
std::string Win32BinaryScanner::MessageOf(std::int32_t code) {
  const char* reason = nullptr;
  switch (code) {
    case kEnumerateTypes:
    case kEnumerateNames:
    case kEnumerateLanguages: reason = "(Failed to enumerate resource types)."; break;
    case kFind: reason = "(Failed to find one or more resource(s))."; break;
    case kLoad: reason = "(Failed to load one or more resource(s))."; break;
    case kLock: reason = "(Failed to lock one or more resource(s))."; break;
    case kMoreThanOneCodePage: reason = "(The file contains resources with more than one language)."; break;
    case kDuplicateId: reason = "(The file contains resources with duplicate resource id)."; break;
    case kTruncation: reason = "(Attempt to update resources in target file results in truncation)."; break;
    // Ends in ")." so that RunScan can insert the system's message just before these two
    // characters.
    case kNoTemporaryCopy: return std::string(kNoTemporaryCopyMessage) + ").";
    default: return {};
  }
  return std::string(kInvalidFormat) + reason;
}

frame::HRESULT Win32BinaryScanner::InterfaceSupportsErrorInfo(const frame::IID& iid) {
  return iid == frame::IFileScanner::kIid || iid == frame::IWin32BinaryScanner::kIid ? frame::S_OK : frame::S_FALSE;
}

frame::HRESULT Win32BinaryScanner::Initialize(const std::u16string& path, std::int32_t, std::int32_t codePage,
                                              std::int32_t) {
  sourceCodePage_ = static_cast<std::int16_t>(codePage);
  frame::Trace(kStartBanner);
  frame::TraceF(kSourceCodePageLine, static_cast<unsigned>(static_cast<std::int32_t>(sourceCodePage_)));
  path_ = path;
  scanError_ = kNone;
  scanErrorDetail_.clear();
  translatable_ = false;
  // Only a starting value: the first translatable resource sets codePage_ without being compared
  // with it.
  codePage_ = 0xFFFF;
  // Each file is judged on its own: a second file on the same object must
  // neither skip the update test nor meet the first file's identifiers.
  firstLanguage_ = -1;
  keys_.clear();
  return frame::S_OK;
}

frame::HRESULT Win32BinaryScanner::Scan(frame::VARIANT_BOOL* translatable) {
  // Checked before anything is written through the pointer. From here on the result is false until
  // RunScan has returned normally, so a rejected file is not reported as translatable even if
  // translatable_ was already set.
  if (!translatable) return frame::E_POINTER;
  *translatable = frame::VARIANT_FALSE;
  try {
    const std::string path = platform::CodePages::ToAnsi(path_);
    if (!platform::FileExists(path)) {
      frame::Trace(kFileNotFound);
      return frame::ReportError(Component(), kFileNotFound, frame::IFileScanner::kIid, frame::E_ACCESSDENIED);
    }
    RunScan(path);
    *translatable = frame::ToVariantBool(translatable_);
    frame::Trace(kEndBanner);
    return frame::S_OK;
  } catch (const frame::Win32FilterException& e) {
    *translatable = frame::VARIANT_FALSE;
    return frame::ReportError(Component(), e.Message(), frame::IFileScanner::kIid, frame::E_FAIL);
  } catch (...) {
    *translatable = frame::VARIANT_FALSE;
    // The last catch keeps other exceptions from crossing the interface, whose callers expect an
    // HRESULT.
    return frame::ReportError(Component(), kScanUnexpected, frame::IFileScanner::kIid, frame::E_FAIL);
  }
}

void Win32BinaryScanner::RunScan(const std::string& path) {
  std::unique_ptr<platform::PeImage> image = platform::PeImage::Open(path);
  if (!image) {
    frame::Trace(kCannotLoad);
    throw frame::Win32FilterException(MessageOf(kLoad), "Win32BinaryScanner", "Scan");
  }
  frame::Trace(kEnumerating);
  // A check that fails stops the walk at every level.
  bool stopped = false;
  // The callbacks return true to go on. EnumNames and EnumLanguages have their results ignored
  // here; the shared `stopped` carries a failure from the innermost check out to EnumTypes, whose
  // result decides what follows.
  const bool enumerated = image->EnumTypes([&](const platform::ResourceId& type) {
    image->EnumNames(type, [&](const platform::ResourceId& name) {
      image->EnumLanguages(type, name, [&](std::uint16_t language) {
        stopped = !CheckResource(*image, type, name, language);
        return !stopped;
      });
      // Resources whose data is not in the file stand in the directory like
      // the others; they are checked like them and then fail to load.
      for (const platform::UnloadableResource& lost : image->resources().unloadable()) {
        // A failure among the loadable languages must not be overwritten by a later check, which
        // could replace its code in scanError_.
        if (stopped) break;
        // The list covers the whole file, so entries of other types and names are passed over here
        // and met when the walk reaches them.
        if (lost.entry.type == type && lost.entry.name == name)
          stopped = !CheckResource(*image, type, name, lost.entry.language, /*loadable=*/false);
      }
      return !stopped;
    });
    return !stopped;
  });
  if (!enumerated) {
    std::string message = MessageOf(scanError_);
    // Inserting at size - 2 puts the detail before the closing ").": with "Disk full" the message
    // ends in "folder: Disk full).".
    if (scanError_ == kNoTemporaryCopy) message.insert(message.size() - 2, scanErrorDetail_);
    // Code 0 (nothing to enumerate) is no rejection.
    image.reset();
    // A file without resources arrives here with kNone and an empty message, so the scan succeeds
    // and the answer stays false.
    if (!message.empty()) throw frame::Win32FilterException(message, "Win32BinaryScanner", "Scan");
    return;
  }
  frame::Trace(kEnumerationDone);
}

// Returns true to let the walk go on; on false, scanError_ holds the reason. Resources of other
// types skip the update, code page and duplicate checks but must still be found and loaded.
bool Win32BinaryScanner::CheckResource(const platform::PeImage& image, const platform::ResourceId& type,
                                       const platform::ResourceId& name, std::uint16_t language, bool loadable) {
  const bool translatableKind = IsTranslatableKind(type);
  if (!translatable_ && translatableKind) {
    frame::Trace(kTranslatableItems);
    translatable_ = true;
  }
  if (translatableKind) {
    const std::string nameText = NameText(name);
    bool justTested = false;
    if (firstLanguage_ == -1) {
      if (!UpdateTest(type, name, language)) {
        // UpdateTest sets a code itself only when no copy could be made. Its other failures leave
        // kNone and are reported as a truncation.
        if (scanError_ == kNone) scanError_ = kTruncation;
        return false;
      }
      frame::TraceF(kFirstLanguage, static_cast<unsigned>(language));
      // No longer being -1, this also marks the update test as passed, so it runs once per file
      // and not once per resource.
      firstLanguage_ = language;
      justTested = true;
    }
    // Code pages are compared, not languages: two languages that share code page 1252 pass
    // together, while one with 1252 followed by one with 1251 stops the scan.
    const auto codePage = static_cast<std::uint16_t>(image::CodePageFromLanguage(language));
    if (!justTested && codePage != codePage_) {
      scanError_ = kMoreThanOneCodePage;
      return false;
    }
    codePage_ = codePage;
    // The key leaves the language out: one identifier under two languages
    // is a duplicate.
    if (!keys_.insert(std::to_string(type.number()) + nameText).second) {
      frame::Trace(kDuplicateIdLine);
      scanError_ = kDuplicateId;
      return false;
    }
  }
  // Stands after the translatable checks, so a duplicate or a second code page is reported in
  // preference to the missing data.
  if (!loadable) {
    scanError_ = kLoad;
    return false;
  }
  const std::optional<platform::ResourceHandle> handle = image.Find(type, name, language);
  if (!handle) {
    scanError_ = kFind;
    return false;
  }
  if (!image.Info(*handle)) {
    scanError_ = kLoad;
    return false;
  }
  // The bytes available must match the size the resource declares; a shorter or longer block is
  // rejected.
  if (image.Data(*handle).size() != image.Size(*handle)) {
    scanError_ = kLock;
    return false;
  }
  return true;
}

// Removes one resource from a private copy of the file, writes the same bytes back and compares
// the file sizes. Equal sizes mean that the update kept the rest of the file's length; a copy that
// goes from 40960 to 40448 bytes fails. The scanned file itself is only read.
bool Win32BinaryScanner::UpdateTest(const platform::ResourceId& type, const platform::ResourceId& name,
                                    std::uint16_t language) {
  std::string failure;
  std::optional<CSnifferCopy> copy = CSnifferCopy::Create(platform::CodePages::ToAnsi(path_), &failure);
  if (!copy) {
    scanError_ = kNoTemporaryCopy;
    scanErrorDetail_ = failure;
    return false;
  }
  frame::TraceF(kCopyCreated, copy->Path().c_str());
  const long sizeBefore = FileSize(copy->Path());

  // The resource is looked up by the identifier the enumeration gave, so a
  // name made of digits stays a name.
  std::vector<std::uint8_t> saved;
  {
    // The block ends the image's life before the copy is opened for updating. The bytes are
    // therefore copied into `saved`, since the span is not to be used once its image is gone.
    std::unique_ptr<platform::PeImage> image = platform::PeImage::Open(copy->Path());
    if (!image) return false;
    const std::optional<platform::ResourceHandle> handle = image->Find(type, name, language);
    if (!handle || !image->Info(*handle)) return false;
    const std::span<const std::uint8_t> data = image->Data(*handle);
    if (data.size() != image->Size(*handle)) return false;
    saved.assign(data.begin(), data.end());
  }
  // Both transactions go to one update of the copy, written once at the
  // end. A read-only copy is made writable to be opened and written, and
  // then read-only again.
  platform::SetLastError(platform::kErrorSuccess);
  const bool wasReadOnly = platform::IsReadOnly(copy->Path()).value_or(false);
  if (wasReadOnly) platform::SetReadOnly(copy->Path(), false);
  std::unique_ptr<platform::ResourceUpdateFile> updates = platform::ResourceUpdateFile::Open(copy->Path(), failure);
  // Empty data asks for removal; the call after the wait writes the saved bytes back under the
  // same type, name and language.
  UpdateTransaction(updates.get(), type, name, language, {});
  std::this_thread::sleep_for(updateWait_);
  UpdateTransaction(updates.get(), type, name, language, saved);
  saved = {};
  if (updates && !updates->Commit()) {
    frame::Trace(kEndUpdateFailed);
    frame::Trace(updates->LastFailure() + "\n");
  }
  // The update object is released before the attribute is restored and the size is taken, so
  // nothing still holds the copy open through it.
  updates.reset();
  if (wasReadOnly) platform::SetReadOnly(copy->Path(), true);
  const long sizeAfter = FileSize(copy->Path());
  // Removed at once on this path; the early returns above leave the removal to the destructor.
  copy->Remove();
  return sizeBefore == sizeAfter;
}

// Answers true without looking at any state, so it may be called before Initialize.
frame::HRESULT Win32BinaryScanner::IsAvailable(frame::VARIANT_BOOL* available) {
  if (!available) return frame::E_POINTER;
  *available = frame::VARIANT_TRUE;
  return frame::S_OK;
}

// Hands back an empty text; an allocation failure becomes E_OUTOFMEMORY instead of leaving as an
// exception.
frame::HRESULT Win32BinaryScanner::GetInfo(std::u16string* info) {
  if (!info) return frame::E_POINTER;
  try {
    *info = std::u16string();
    return frame::S_OK;
  } catch (const std::bad_alloc&) {
    return frame::E_OUTOFMEMORY;
  }
}

frame::HRESULT CreateWin32BinaryScanner(const frame::IID& iid, void** object) {
  return frame::CreateComponent<Win32BinaryScanner>(iid, object);
}

}  // namespace scanner
