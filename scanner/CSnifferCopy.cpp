#include "scanner/CSnifferCopy.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TemporaryFiles.h"

namespace scanner {

namespace {

constexpr const char* kSuffix = "_Sniffer";
constexpr const char* kFolderPrefix = "quorvane-scan-";
constexpr const char* kExtension = ".exe";
// The copy's name replaces the file's extension, taken as its last four
// characters.
constexpr std::size_t kCutLength = 4;

std::string LastErrorText() {
  const platform::DWORD code = platform::GetLastError();
  std::string text = platform::SystemMessage(code).value_or("Unknown error " + std::to_string(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string CSnifferCopy::NameFor(const std::string& source, int number) {
  // A file name shorter than the cut loses only its own characters, so the
  // copy never lands in another folder.
  const std::size_t slash = source.rfind('/');
  const std::size_t nameLength = slash == std::string::npos ? source.size() : source.size() - slash - 1;
  std::string name = source.substr(0, source.size() - std::min(kCutLength, nameLength)) + kSuffix;
  if (number > 0) name += "." + std::to_string(number);
  return name + kExtension;
}

std::optional<CSnifferCopy> CSnifferCopy::Create(const std::string& source, std::string* failure) {
  std::optional<std::string> folder;
  {
    const platform::EndingSignalsHeld held;
    folder = platform::CreatePrivateTemporaryFolder(kFolderPrefix);
    if (folder) platform::NoteTemporary(*folder, platform::TemporaryKind::kFolder);
  }
  if (!folder) {
    if (failure) *failure = LastErrorText();
    return std::nullopt;
  }
  const std::size_t slash = source.rfind('/');
  const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  // The folder is ours alone, and so is every name in it. The copy is a
  // working copy, removed after the test, so it is not flushed.
  CSnifferCopy copy(*folder, platform::JoinPath(*folder, NameFor(name, 0)));
  // Noted before it is made: the name is free in a folder of our own, and
  // the copy takes it by a rename that a signal could follow at once.
  platform::NoteTemporary(copy.Path());
  if (!platform::CopyFile(source, copy.Path(), false, platform::CopyDurability::Scratch)) {
    if (failure) *failure = LastErrorText();
    return std::nullopt;
  }
  return copy;
}

CSnifferCopy::CSnifferCopy(CSnifferCopy&& other) noexcept
    : folder_(std::move(other.folder_)), path_(std::move(other.path_)) {
  other.folder_.clear();
  other.path_.clear();
}

CSnifferCopy& CSnifferCopy::operator=(CSnifferCopy&& other) noexcept {
  if (this != &other) {
    Remove();
    folder_ = std::move(other.folder_);
    path_ = std::move(other.path_);
    other.folder_.clear();
    other.path_.clear();
  }
  return *this;
}

CSnifferCopy::~CSnifferCopy() {
  Remove();
}

void CSnifferCopy::Remove() {
  if (folder_.empty()) return;
  // The last error of the scan's checks must survive the clean-up.
  const platform::DWORD saved = platform::GetLastError();
  if (platform::PathExists(path_)) {
    if (platform::IsReadOnly(path_).value_or(false)) platform::SetReadOnly(path_, false);
    platform::DeleteFile(path_);
  }
  platform::RemoveEmptyFolder(folder_);
  platform::ForgetTemporary(path_);
  platform::ForgetTemporary(folder_);
  platform::SetLastError(saved);
  folder_.clear();
  path_.clear();
}

}  // namespace scanner
