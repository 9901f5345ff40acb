#include "scanner/CSnifferCopy.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace scanner {

namespace {

constexpr const char* kSuffix = "_Sniffer";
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
  std::optional<std::string> reserved;
  for (int number = 0; number <= kMaxNumberedNames && !reserved; ++number) {
    std::string candidate = NameFor(source, number);
    if (platform::CreateExclusive(candidate))
      reserved = std::move(candidate);
    else if (platform::GetLastError() != platform::kErrorFileExists)
      break;
  }
  if (!reserved) {
    if (failure) *failure = LastErrorText();
    return std::nullopt;
  }
  // From here on the name is ours: the copy replaces the empty file we made.
  // It is a working copy, removed after the test, so it is not flushed.
  CSnifferCopy copy(std::move(*reserved));
  if (!platform::CopyFile(source, copy.Path(), false, platform::CopyDurability::Scratch)) {
    if (failure) *failure = LastErrorText();
    return std::nullopt;
  }
  return copy;
}

CSnifferCopy::CSnifferCopy(CSnifferCopy&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

CSnifferCopy& CSnifferCopy::operator=(CSnifferCopy&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

CSnifferCopy::~CSnifferCopy() {
  Remove();
}

void CSnifferCopy::Remove() {
  if (path_.empty()) return;
  // The last error of the scan's checks must survive the clean-up.
  const platform::DWORD saved = platform::GetLastError();
  if (platform::PathExists(path_)) {
    if (platform::IsReadOnly(path_).value_or(false)) platform::SetReadOnly(path_, false);
    platform::DeleteFile(path_);
  }
  platform::SetLastError(saved);
  path_.clear();
}

}  // namespace scanner
