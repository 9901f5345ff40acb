// Opens a PE file as a data image and answers the resource services from
// its resource tree.
#include "platform/PeImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "platform/LastError.h"
#include "platform/UniqueFd.h"

namespace platform {

namespace {

// PE offsets and sizes are 32-bit; a larger file cannot be an image we read,
// and reading it whole would only exhaust memory.
constexpr std::uint64_t kMaxImageFileSize = 0xFFFFFFFFull;
// Files from this size on are mapped rather than read: a mapping costs less
// than reading and copying the whole file, of which only the headers and
// the resources are looked at.
constexpr std::uint64_t kMapThreshold = 1u << 16;

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The system tells a missing file from a missing folder on the way to it;
// callers show different messages for the two.
DWORD OpenErrorCode(int err, const std::string& path) {
  switch (err) {
    case ENOENT: {
      const auto slash = path.find_last_of('/');
      if (slash == std::string::npos) {
        return kErrorFileNotFound;
      }
      const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
      return IsDirectory(parent) ? kErrorFileNotFound : kErrorPathNotFound;
    }
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    default: return 0;
  }
}

std::unique_ptr<PeImage> Fail(DWORD code, std::string* reason, std::string text) {
  if (reason) {
    *reason = std::move(text);
  }
  SetLastError(code);
  return nullptr;
}

}  // namespace

PeImage::PeImage(ImageBytes storage, PeHeaders headers, std::vector<std::string> damage)
    : storage_(std::move(storage)),
      bytes_(storage_.View()),
      headers_(std::move(headers)),
      rvaMap_(headers_),
      damage_(std::move(damage)),
      resources_(PeResourceDirectory::Read(bytes_, headers_, rvaMap_, damage_)) {}

std::unique_ptr<PeImage> PeImage::Open(const std::string& path, std::string* reason) {
  if (path.empty()) {
    return Fail(kErrorPathNotFound, reason, "empty path");
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    const DWORD code = OpenErrorCode(err, path);
    if (reason) {
      *reason = path + ": cannot open: " + std::generic_category().message(err);
    }
    if (code == 0) {
      SetLastErrorFromErrno(err);
    } else {
      SetLastError(code);
    }
    return nullptr;
  }
  const UniqueFd file(fd);
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) {
    const int err = errno;
    if (reason) {
      *reason = path + ": cannot query the file: " + std::generic_category().message(err);
    }
    SetLastErrorFromErrno(err);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    return Fail(kErrorAccessDenied, reason, path + ": is a folder");
  }
  if (!S_ISREG(st.st_mode)) {
    return Fail(kErrorBadExeFormat, reason, path + ": not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxImageFileSize) {
    return Fail(kErrorBadExeFormat, reason, path + ": too large for a PE image");
  }
  // Large binaries are mapped: only the pages of the headers and the
  // resources are read. (A file truncated by someone else while it is open
  // would fault, as a mapped image does on Windows; the files we open are
  // the user's own inputs, held only for the length of one conversion.)
  if (static_cast<std::uint64_t>(st.st_size) >= kMapThreshold) {
    if (std::optional<ImageBytes> mapped = ImageBytes::Map(file.Get(), static_cast<std::size_t>(st.st_size)))
      return FromStorage(std::move(*mapped), reason);
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return Fail(kErrorNotEnoughMemory, reason, path + ": not enough memory to read the file");
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      const int err = errno;
      if (reason) {
        *reason = path + ": read failed: " + std::generic_category().message(err);
      }
      SetLastErrorFromErrno(err);
      return nullptr;
    }
    if (n == 0) {
      break;  // the file shrank while we read it: take what is there
    }
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return FromBytes(std::move(bytes), reason);
}

std::unique_ptr<PeImage> PeImage::FromBytes(std::vector<std::uint8_t> bytes, std::string* reason) {
  return FromStorage(ImageBytes(std::move(bytes)), reason);
}

std::unique_ptr<PeImage> PeImage::FromStorage(ImageBytes storage, std::string* reason) {
  try {
    const std::span<const std::uint8_t> bytes = storage.View();
    PeHeaderReport report;
    auto headers = ReadPeHeaders(bytes, report);
    if (!headers) {
      return Fail(kErrorBadExeFormat, reason, report.error);
    }
    return std::unique_ptr<PeImage>(new PeImage(std::move(storage), std::move(*headers), std::move(report.damage)));
  } catch (const std::bad_alloc&) {
    return Fail(kErrorNotEnoughMemory, reason, "not enough memory to read the image");
  }
}

const PeResourceDirectory::Type* PeImage::findType(const ResourceId& type) const {
  for (const auto& t : resources_.types()) {
    if (t.id == type) {
      return &t;
    }
  }
  return nullptr;
}

const PeResourceDirectory::Name* PeImage::findName(const PeResourceDirectory::Type& type, const ResourceId& name) {
  return type.FindName(name);
}

const PeResourceDirectory::Type* PeImage::lookUpType(const ResourceId& type) const {
  if (!resources_.hasRoot()) {
    SetLastError(kErrorResourceDataNotFound);
    return nullptr;
  }
  const auto* t = findType(type);
  if (!t) {
    SetLastError(kErrorResourceTypeNotFound);
  }
  return t;
}

const PeResourceDirectory::Name* PeImage::lookUpName(const ResourceId& type, const ResourceId& name) const {
  const auto* t = lookUpType(type);
  if (!t) {
    return nullptr;
  }
  const auto* n = findName(*t, name);
  if (!n) {
    SetLastError(kErrorResourceNameNotFound);
  }
  return n;
}

bool PeImage::EnumTypes(const std::function<bool(const ResourceId&)>& visit) const {
  if (!resources_.hasRoot()) {
    SetLastError(kErrorResourceDataNotFound);
    return false;
  }
  if (resources_.types().empty()) {
    SetLastError(kErrorResourceTypeNotFound);
    return false;
  }
  for (const auto& t : resources_.types()) {
    if (!visit(t.id)) {
      SetLastError(kErrorResourceEnumUserStop);
      return false;
    }
  }
  return true;
}

bool PeImage::EnumNames(const ResourceId& type, const std::function<bool(const ResourceId&)>& visit) const {
  const auto* t = lookUpType(type);
  if (!t) {
    return false;
  }
  if (t->names.empty()) {
    SetLastError(kErrorResourceNameNotFound);
    return false;
  }
  for (const auto& n : t->names) {
    if (!visit(n.id)) {
      SetLastError(kErrorResourceEnumUserStop);
      return false;
    }
  }
  return true;
}

bool PeImage::EnumLanguages(const ResourceId& type, const ResourceId& name,
                            const std::function<bool(std::uint16_t)>& visit) const {
  const auto* n = lookUpName(type, name);
  if (!n) {
    return false;
  }
  if (n->leafCount == 0) {
    SetLastError(kErrorResourceLangNotFound);
    return false;
  }
  const auto& leaves = resources_.leaves();
  for (std::uint32_t i = n->firstLeaf; i < n->firstLeaf + n->leafCount; ++i) {
    if (!visit(leaves[i].language)) {
      SetLastError(kErrorResourceEnumUserStop);
      return false;
    }
  }
  return true;
}

std::vector<ResourceEntryInfo> PeImage::AllResources() const {
  std::vector<ResourceEntryInfo> all;
  all.reserve(resources_.leaves().size());
  for (std::size_t i = 0; i < resources_.leaves().size(); ++i) {
    all.push_back(resources_.info(i));
  }
  return all;
}

std::optional<ResourceHandle> PeImage::Find(const ResourceId& type, const ResourceId& name,
                                            std::uint16_t language) const {
  const auto* n = lookUpName(type, name);
  if (!n) {
    return std::nullopt;
  }
  const auto& leaves = resources_.leaves();
  for (std::uint32_t i = n->firstLeaf; i < n->firstLeaf + n->leafCount; ++i) {
    if (leaves[i].language == language) {
      return ResourceHandle{this, i};
    }
  }
  SetLastError(kErrorResourceLangNotFound);
  return std::nullopt;
}

bool PeImage::validHandle(ResourceHandle handle) const {
  if (handle.image == this && handle.index < resources_.leaves().size()) {
    return true;
  }
  SetLastError(kErrorInvalidHandle);
  return false;
}

std::uint32_t PeImage::Size(ResourceHandle handle) const {
  return validHandle(handle) ? resources_.leaves()[handle.index].size : 0;
}

std::span<const std::uint8_t> PeImage::Data(ResourceHandle handle) const {
  if (!validHandle(handle)) {
    return {};
  }
  const auto& leaf = resources_.leaves()[handle.index];
  return std::span<const std::uint8_t>(bytes_).subspan(leaf.fileOffset, leaf.size);
}

std::optional<ResourceEntryInfo> PeImage::Info(ResourceHandle handle) const {
  if (!validHandle(handle)) {
    return std::nullopt;
  }
  return resources_.info(handle.index);
}

}  // namespace platform
