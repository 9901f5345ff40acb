// One file under resource update (see the header).
#include "platform/ResourceUpdateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/PeHeaders.h"
#include "platform/PeLayoutWriter.h"

namespace platform {

namespace {

constexpr std::size_t kMaxNameUnits = 0xFFFF;  // the u16 length of a directory string
constexpr mode_t kAllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool ValidId(const ResourceId& id) {
  return id.isNumber() || (!id.name().empty() && id.name().size() <= kMaxNameUnits);
}

std::string Message(DWORD code) {
  return SystemMessage(code).value_or("error " + std::to_string(code));
}

std::unique_ptr<ResourceUpdateFile> Refuse(DWORD code, std::string text, std::string& failure) {
  SetLastError(code);
  failure = std::move(text);
  return nullptr;
}

}  // namespace

ResourceUpdateFile::ResourceUpdateFile(std::string path, std::unique_ptr<PeImage> image, ResourceTable table)
    : path_(std::move(path)), image_(std::move(image)), table_(std::move(table)) {
  style_ = ResourceLayoutStyle::Detect(*image_, table_);
}

std::unique_ptr<ResourceUpdateFile> ResourceUpdateFile::Open(const std::string& path, std::string& failure) {
  if (path.empty()) return Refuse(kErrorPathNotFound, "empty path", failure);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // The system tells a missing file from a missing folder on the way.
    const DWORD code = PathExists(FolderOf(path)) ? kErrorFileNotFound : kErrorPathNotFound;
    return Refuse(code, path + ": no such file", failure);
  }
  // The system opens the file for writing here, so a read-only file fails
  // now rather than at the commit. access() lets root write anything; the
  // read-only state must still count (see FileSystem.h).
  if ((st.st_mode & kAllWriteBits) == 0) return Refuse(kErrorAccessDenied, path + ": the file is read-only", failure);
  if (::access(path.c_str(), W_OK) != 0) {
    const DWORD code = SetLastErrorFromErrno(errno);
    return Refuse(code == kErrorSuccess ? kErrorAccessDenied : code, path + ": the file cannot be written", failure);
  }
  if (!S_ISREG(st.st_mode)) return Refuse(kErrorAccessDenied, path + ": not a regular file", failure);

  std::string reason;
  std::unique_ptr<PeImage> image = PeImage::Open(path, &reason);
  if (!image) {
    // The opening's own reasons name the file; the format's do not.
    failure = reason.rfind(path + ": ", 0) == 0 ? reason : path + ": " + reason;
    return nullptr;
  }
  // The reader tolerates damaged headers; rewriting a file whose section
  // table or data directories were only partly read could corrupt it.
  PeHeaderReport report;
  ReadPeHeaders(image->bytes(), report);
  if (!report.damage.empty()) return Refuse(kErrorBadExeFormat, path + ": " + report.damage.front(), failure);
  // The image's bytes live as long as the object, so the table's resources
  // point into them without an owner of their own.
  std::optional<ResourceTable> table = ResourceTable::Load(*image, reason);
  if (!table) return Refuse(kErrorInvalidData, path + ": " + reason, failure);
  if (!image->damage().empty()) {
    return Refuse(kErrorInvalidData,
                  path + ": the resource directory is damaged (" + image->damage().back() +
                      "); an update would drop the damaged resources",
                  failure);
  }
  return std::unique_ptr<ResourceUpdateFile>(new ResourceUpdateFile(path, std::move(image), std::move(*table)));
}

bool ResourceUpdateFile::Fail(DWORD code, std::string text) {
  SetLastError(code);
  failure_ = std::move(text);
  return false;
}

bool ResourceUpdateFile::Update(const ResourceId& type, const ResourceId& name, std::uint16_t language,
                                std::span<const std::uint8_t> data) {
  if (!ValidId(type) || !ValidId(name)) {
    return Fail(kErrorInvalidParameter, "resource type " + type.toString() + ", name " + name.toString() +
                                            ": a name must have 1 to 65535 UTF-16 units");
  }
  if (data.empty()) {
    if (const DWORD code = table_.Remove(type, name, language); code != kErrorSuccess) {
      return Fail(code, path_ + ": no resource of type " + type.toString() + ", name " + name.toString() +
                            ", language " + std::to_string(language) + " to remove");
    }
  } else {
    table_.Put(type, name, language, ResourceBlob::Copy(data));
  }
  changed_ = true;
  return true;
}

bool ResourceUpdateFile::Commit() {
  if (!changed_) return true;
  PeLayoutWriter writer(*image_);
  PeLayoutWriter::Failure why;
  if (!writer.Place(table_, style_, why)) return Fail(why.code, path_ + ": cannot place the resources: " + why.text);
  // The new file goes to disk as it is made: the image and the table hold
  // every byte of it already.
  if (!WriteFileAtomically(path_, [&writer](AtomicFile& out) { return writer.WriteTo(out); })) {
    const DWORD code = GetLastError();
    return Fail(code, path_ + ": cannot write the updated file: " + Message(code));
  }
  changed_ = false;
  return true;
}

}  // namespace platform
