#include "backward/CResourceWriter.h"

#include <random>

#include "backward/CResourceVerifier.h"
#include "backward/CUpdateVisitor.h"
#include "frame/ErrorReporting.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "image/LanguageText.h"
#include "model/ResourceFactory.h"
#include "model/dialogs/CDialogResource.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "model/menus/CMenuResource.h"
#include "model/strings/CStringBlockResource.h"
#include "model/versioninfo/CVersionInfoResource.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TemporaryFiles.h"

namespace backward {

namespace {

using model::ResourceKind;
using platform::CodePages;

constexpr const char* kTempNameFormat = "~pelcor.update.%d.";
// Attempts at an unused temporary name before the copy gives up.
constexpr int kTempNameAttempts = 100;

std::string Narrow(const std::u16string& text) {
  return CodePages::ToAnsi(text);
}

/// A name that holds no letter and no underscore is an integer resource.
platform::ResourceId ResourceName(const std::string& name) {
  bool numeric = !name.empty();
  for (unsigned char c : name)
    if (std::isalpha(c) || c == '_') numeric = false;
  if (numeric) return platform::ResourceId(static_cast<std::uint16_t>(std::atoi(name.c_str())));
  return platform::ResourceId(CodePages::FromAnsi(name));
}

std::size_t LastSeparator(const std::u16string& path) {
  // Both separators: paths come from Windows hosts and from this system.
  const std::size_t back = path.rfind(u'\\');
  const std::size_t slash = path.rfind(u'/');
  if (back == std::u16string::npos) return slash;
  if (slash == std::u16string::npos) return back;
  return std::max(back, slash);
}

// The report of a failed platform call, under its place name.
bool ReportFailure(const char* place) {
  const platform::DWORD code = platform::GetLastError();
  if (code == platform::kErrorSuccess) return false;
  frame::ReportEvent(frame::kEventError, std::string(place) + ": " +
                                             platform::SystemMessage(code).value_or("error " + std::to_string(code)));
  return true;
}

}  // namespace

// --- File operations ---------------------------------------------------------

// The update file is made in the target's folder, not the source's: the
// source may stand in a read-only folder or on a read-only mount, and the
// final replace of the target is then a rename within one folder.
void CResourceWriter::MakeTempName() {
  const std::size_t targetSeparator = LastSeparator(targetPath);
  const std::u16string folder =
      targetSeparator == std::u16string::npos ? u"" : targetPath.substr(0, targetSeparator + 1);
  const std::size_t separator = LastSeparator(sourcePath);
  const std::u16string name = separator == std::u16string::npos ? sourcePath : sourcePath.substr(separator + 1);
  // Two conversions beside the same source must never share a copy: the name
  // is taken by creating the file exclusively, with another number when it
  // is in use.
  static thread_local std::mt19937 numbers{std::random_device{}()};
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    char number[48];
    std::snprintf(number, sizeof number, kTempNameFormat, static_cast<int>(numbers() % 32768));
    std::u16string candidate = folder + CodePages::FromAnsi(number) + name;
    const platform::EndingSignalsHeld held;
    if (platform::CreateExclusive(Narrow(candidate))) {
      platform::NoteTemporary(Narrow(candidate));
      updateFilePath = candidate;
      return;
    }
    if (platform::GetLastError() != platform::kErrorFileExists &&
        platform::GetLastError() != platform::kErrorAlreadyExists)
      break;
  }
  updateFilePath.clear();
}

std::uint32_t CResourceWriter::CreateTempCopy() {
  updates_.reset();
  MakeTempName();
  auto fail = [&](platform::DWORD code) {
    const std::size_t separator = LastSeparator(targetPath);
    const std::string folder = separator == std::u16string::npos ? "." : Narrow(targetPath.substr(0, separator));
    firstError = CodePages::FromAnsi("Error: The update file could not be made in the folder " + folder + ": " +
                                     platform::SystemMessage(code).value_or("error " + std::to_string(code)));
    updateFilePath.clear();
    return code;
  };
  if (updateFilePath.empty()) return fail(platform::GetLastError());
  // A working copy: the commit that writes the updates into it, or the move
  // that puts it in place of the target, flushes it.
  if (!platform::CopyFile(Narrow(sourcePath), Narrow(updateFilePath), false, platform::CopyDurability::Scratch)) {
    const platform::DWORD code = platform::GetLastError();
    platform::DeleteFile(Narrow(updateFilePath));
    platform::ForgetTemporary(Narrow(updateFilePath));
    return fail(code);
  }
  frame::TraceF("Temprory exe %s created.\n", Narrow(updateFilePath).c_str());
  return 0;
}

std::uint32_t CResourceWriter::CreateDestinationCopy() {
  updates_.reset();
  ApplyExtensionRule();
  updateFilePath = targetPath;
  if (!platform::CopyFile(Narrow(sourcePath), Narrow(targetPath), false)) return platform::GetLastError();
  frame::TraceF("Destination exe %s created.\n", Narrow(targetPath).c_str());
  return 0;
}

void CResourceWriter::ApplyExtensionRule() {
  const std::size_t dot = sourcePath.rfind(u'.');
  if (dot == std::u16string::npos ||
      (LastSeparator(sourcePath) != std::u16string::npos && dot < LastSeparator(sourcePath)))
    return;  // a source without an extension gives none to the target
  // A target that already ends in the extension keeps its name, however it
  // spells it: app.exe.de.exe and APP.EXE stay as given.
  const std::u16string extension = sourcePath.substr(dot);
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  const bool endsInIt = targetPath.size() >= extension.size() &&
                        std::equal(extension.begin(), extension.end(), targetPath.end() - extension.size(),
                                   [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
  if (!endsInIt) targetPath += extension;
}

void CResourceWriter::RecordUpdateFailure(const char* verb, std::uint16_t type, const std::string& name) {
  if (!updateFailure.empty()) return;
  const platform::DWORD code = platform::GetLastError();
  updateFailure = CodePages::FromAnsi("Error: Cannot " + std::string(verb) + " the resource " + name + " of type " +
                                      std::to_string(type) + " in the update file " + Narrow(updateFilePath) + ": " +
                                      platform::SystemMessage(code).value_or("error " + std::to_string(code)));
}

int CResourceWriter::ChangeResource(std::uint16_t type, const std::string& name, std::uint16_t language,
                                    std::span<const std::uint8_t> data, bool remove) {
  const char* verb = remove ? "delete" : "update";
  platform::SetLastError(platform::kErrorSuccess);
  if (!updates_) {
    // The update file is opened once, by the first change; one that cannot
    // be opened is tried again by the next. A read-only update file is made
    // writable to be opened and then read-only again: the commit keeps its
    // permissions.
    const std::string path = Narrow(updateFilePath);
    std::string failure;
    updates_ = platform::ResourceUpdateFile::Open(path, failure);
    if (!updates_ && platform::GetLastError() == platform::kErrorAccessDenied) {
      if (!platform::IsWritable(path) && platform::FileExists(path)) {
        platform::SetReadOnly(path, false);
        platform::SetLastError(platform::kErrorSuccess);
        updates_ = platform::ResourceUpdateFile::Open(path, failure);
        const platform::DWORD code = platform::GetLastError();
        platform::SetReadOnly(path, true);
        platform::SetLastError(code);
      } else {
        platform::SetLastError(platform::kErrorAccessDenied);  // the checks above may have set another
      }
    }
  }
  if (ReportFailure("Win32API::BeginUpdateResource") || !updates_) {
    frame::TraceF("\n---------------Cannot %s this resource(BeginUpdateResource).----------------\n\n", verb);
    RecordUpdateFailure(verb, type, name);
    return 1;
  }
  updates_->Update(platform::ResourceId(type), ResourceName(name), language,
                   remove ? std::span<const std::uint8_t>() : data);
  if (ReportFailure("Win32API::UpdateResource")) {
    frame::TraceF("\n---------------Cannot %s this resource(UpdateResource).----------------\n\n", verb);
    RecordUpdateFailure(verb, type, name);
    return 1;
  }
  return 0;
}

int CResourceWriter::DeleteResource(std::uint16_t type, const std::string& name, std::uint16_t language) {
  if (keepSource) return 0;
  return ChangeResource(type, name, language, {}, true);
}

int CResourceWriter::WriteResource(std::uint16_t type, const std::string& name, std::span<const std::uint8_t> data,
                                   std::uint16_t language) {
  const int result = ChangeResource(type, name, language, data, false);
  if (result == 0) ++resourcesWritten;
  return result;
}

bool CResourceWriter::CommitUpdates() {
  if (!updates_ || updates_->Commit()) return true;
  frame::Trace(updates_->LastFailure() + "\n");
  return false;
}

int CResourceWriter::DeleteUpdateFile() {
  updates_.reset();
  const std::string path = Narrow(updateFilePath);
  if (updateFilePath.empty() || !platform::PathExists(path)) {
    platform::SetLastError(platform::kErrorFileNotFound);
    return ReportFailure("Win32API::FindFile") ? 1 : 0;
  }
  if (!platform::IsWritable(path)) platform::SetReadOnly(path, false);
  if (updateFilePath != sourcePath) platform::DeleteFile(path);
  platform::ForgetTemporary(path);
  return 0;
}

bool CResourceWriter::MoveToTarget() {
  const std::string update = Narrow(updateFilePath);
  ApplyExtensionRule();
  const std::string target = Narrow(targetPath);
  // The target's mode: an existing target's own, a new one the source's
  // under the umask, never a setuid, setgid or sticky bit (the copy has
  // the source's mode as it is). Taken before a read-only source that is
  // its own target is made writable to be replaced.
  const mode_t mode = platform::ModeForReplacing(target, Narrow(sourcePath));
  if (!platform::IsWritable(update)) {
    platform::SetReadOnly(update, false);
    if (sourcePath == targetPath) platform::SetReadOnly(Narrow(sourcePath), false);
  }
  // The updates are written first, then the replacement is atomic (a rename
  // in the target's folder, or a copy to a temporary file there first); a
  // failure of either fails the conversion, and the target then stays
  // exactly as it was.
  platform::SetLastError(platform::kErrorSuccess);
  if (!CommitUpdates() || !platform::SetMode(update, mode) || !platform::MoveFileReplace(update, target)) {
    const platform::DWORD code = platform::GetLastError();
    const std::string message = "Error: The target file " + target + " could not be written: " +
                                platform::SystemMessage(code).value_or("error " + std::to_string(code));
    ReportFailure("Win32API::MoveFileEx");
    firstError = CodePages::FromAnsi(message);
    DeleteUpdateFile();
    return false;
  }
  platform::ForgetTemporary(update);
  return true;
}

void CResourceWriter::CommitPreview() {
  platform::SetLastError(platform::kErrorSuccess);
  if (CommitUpdates()) return;
  const platform::DWORD code = platform::GetLastError();
  ReportFailure("Win32API::EndUpdateResource");
  if (firstError.empty())
    firstError = CodePages::FromAnsi("Error: The preview file " + Narrow(updateFilePath) + " could not be written: " +
                                     platform::SystemMessage(code).value_or("error " + std::to_string(code)));
}

// --- The driver ----------------------------------------------------------------

std::u16string CResourceWriter::CheckFirstError() {
  const std::vector<std::u16string>& messages = model::CConversionState::Instance().Messages();
  // Only an error stops the conversion: an alert or a warning may name a
  // text that holds the word ("Ctrl+Error").
  if (messages.size() != 1 || messages.front().rfind(u"Error", 0) != 0) return {};
  firstError = messages.front();
  DeleteUpdateFile();
  return firstError;
}

void CResourceWriter::BuildReport() {
  report.clear();
  for (const std::u16string& message : model::CConversionState::Instance().Messages()) report += message;
  if (!report.empty()) report += CodePages::FromAnsi(model::kVerificationHint);
}

void CResourceWriter::CopyLoop(ResourceList& resources) {
  for (auto& resource : resources) {
    resource->targetLanguage = targetLanguage;
    // Once the markup is used up, the resources left keep their own texts;
    // they are still removed under the source language here and written
    // under the target language by the update loop, like every other.
    const bool markupLeft = !pieces.empty();
    const std::string id = resource->identifierText;
    const char* idText = id.c_str();
    switch (resource->Kind()) {
      case ResourceKind::StringTable: {
        frame::TraceF("String resource id = %s is copying translated items.......\n", idText);
        if (markupLeft) {
          std::unique_ptr<model::CResource> fresh = model::WithIdentityOnly(*resource);
          fresh->LoadFromMarkup(pieces);
          resource->TakeTranslation(*fresh);
        }
        frame::TraceF("String resource id = %s is copied translated items.\n", idText);
        if (DeleteResource(6, id, resource->language) != 0) frame::Trace("Cannot delete the string resource.\n");
        break;
      }
      case ResourceKind::Dialog: {
        auto& dialog = static_cast<model::CDialogResource&>(*resource);
        if (dialog.HasMarkup() && markupLeft) {
          frame::TraceF("Dialog resource id = %s is copying translated items.......\n", idText);
          std::unique_ptr<model::CResource> fresh = model::WithIdentityOnly(*resource);
          fresh->LoadFromMarkup(pieces);
          resource->CopyTranslation(*fresh);
        }
        frame::TraceF("Dialog resource id = %s is copyied translated items.\n", idText);
        if (DeleteResource(5, id, resource->language) != 0) frame::Trace("Cannot delete the dialog resource.\n");
        if (model::CDlgInitRegistry::Instance().Find(id)) {
          const model::CDlgInitTable* table = model::CDlgInitRegistry::Instance().Find(id);
          if (DeleteResource(240, id, table->language) != 0) frame::Trace("Cannot delete the dialog init resource.\n");
        }
        break;
      }
      case ResourceKind::Menu: {
        frame::TraceF("Menu resource id = %s is copying translated items.......\n", idText);
        if (markupLeft) {
          auto fresh = model::WithIdentityOnly(*resource);
          const auto& menu = static_cast<const model::CMenuResource&>(*resource);
          auto& freshMenu = static_cast<model::CMenuResource&>(*fresh);
          freshMenu.version = menu.version;
          freshMenu.headerOffset = menu.headerOffset;
          freshMenu.helpId = menu.helpId;
          freshMenu.headerSize = menu.headerSize;
          fresh->LoadFromMarkup(pieces);
          resource->CopyTranslation(*fresh);
        }
        frame::TraceF("Menu resource id = %s is copyied translated items.\n", idText);
        if (DeleteResource(4, id, resource->language) != 0) frame::Trace("Cannot delete the menu resource.\n");
        break;
      }
      case ResourceKind::VersionInfo: {
        const auto& version = static_cast<const model::CVersionInfoResource&>(*resource);
        if (version.hasTranslatableFields && markupLeft) {
          frame::TraceF("VersionInfo resource id = %s is copying translated items.......\n", idText);
          auto fresh = model::WithIdentityOnly(*resource);
          fresh->LoadFromMarkup(pieces);
          resource->CopyTranslation(*fresh);
          frame::TraceF("VersionInfo resource id = %s is copyied translated items.\n", idText);
        }
        if (DeleteResource(16, id, resource->language) != 0) frame::Trace("Cannot delete the version resource.\n");
        break;
      }
      default: break;
    }
  }
}

void CResourceWriter::UpdateLoop(ResourceList& resources, bool writeMode) {
  for (auto& resource : resources) {
    CUpdateVisitor visitor(*this);
    visitor.updateFilePath = updateFilePath;
    const char* idText = resource->identifierText.c_str();
    switch (resource->Kind()) {
      case ResourceKind::StringTable:
        resource->Accept(visitor);
        frame::TraceF("String resource id = %s is Updated.\n", idText);
        break;
      case ResourceKind::Dialog:
        visitor.VisitDialog(static_cast<model::CDialogResource&>(*resource));
        frame::TraceF("Dialog resource id = %s is Updated.\n", idText);
        break;
      case ResourceKind::Menu:
        visitor.VisitMenu(static_cast<model::CMenuResource&>(*resource));
        frame::TraceF("Menu resource id = %s is Updated.\n", idText);
        break;
      case ResourceKind::VersionInfo:
        visitor.VisitVersionInfo(static_cast<model::CVersionInfoResource&>(*resource));
        frame::TraceF("VersionInfo resource id = %s is Updated.\n", idText);
        break;
      default: continue;
    }
    // The resource is in the update file: in write mode nothing reads its
    // translated pieces again, so they go now rather than piling up beside
    // the written data of all the others.
    if (writeMode) resource = model::WithIdentityOnly(*resource);
    if (!CheckFirstError().empty() && writeMode) return;
  }
}

void CResourceWriter::ConvertBack(ResourceList& resources, model::ConversionMode mode) {
  model::CConversionState::Instance().Start(mode);
  const bool writeMode = mode == model::ConversionMode::Write;
  frame::Trace("Backward conversion is started.....\n");
  frame::Trace("Verification is started.......\n");
  {
    CResourceVerifier verifier;
    verifier.VerifyTagStructure(pieces, resources);
  }
  frame::Trace("Verification has been done.\n");
  if (writeMode && CreateTempCopy() != 0) return;
  if (!writeMode) CreateDestinationCopy();
  frame::Trace("Copying all the translated items to the buffer......\n");
  CopyLoop(resources);
  // The models hold their translated pieces now; what is left of the list
  // (the group tags) is not needed again, and its storage, a slot for every
  // piece of the document, goes before the update loop needs memory.
  if (writeMode) {
    pieces.clear();
    pieces.shrink_to_fit();
  }
  frame::Trace("Copied all the resources.\n\n\t\t###Updating all the resources to destination exe###\n");
  UpdateLoop(resources, writeMode);
  BuildReport();
  // Resources after a first error were not visited and still hold their
  // pieces; they go before the file is written out, which needs memory.
  if (writeMode)
    for (auto& resource : resources)
      if (resource) resource = model::WithIdentityOnly(*resource);
  if (writeMode && firstError.empty() && !updateFailure.empty()) {
    // A refused removal or update would leave the target without that
    // resource: the conversion fails instead of writing it.
    firstError = updateFailure;
    DeleteUpdateFile();
  }
  if (writeMode && firstError.empty()) MoveToTarget();
  if (!writeMode) CommitPreview();
  frame::Trace("Updated all the resources to destination exe.\n");
  frame::Trace("\n\n########### Backward conversion finished#########\n\n");
}

}  // namespace backward
