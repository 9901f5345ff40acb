// Stand-ins for the system's resource update services (begin an update of a
// file, add, replace or remove one resource, end the update), used by the
// backward conversion to write translated resources into its update file.
//
// Backward conversion opens, changes and commits the update file once per
// resource, thousands of times for a large binary. Rewriting the file each
// time would cost two full copies per resource, so a committed update is
// kept in memory, in one process-wide state per file, and written out when
// anything else needs the file: the file services of FileSystem.h that read,
// copy or move a path flush its state first (a failed write fails them with
// the write's error), DeleteFile and WriteFileAtomically discard it, and
// FlushUpdates / FlushAllUpdates write it on demand. What stays unflushed at
// process exit is written then, without a way to report failure, so callers
// whose output is read by another process flush it themselves.
//
// Paths are narrow native paths, keyed by their absolute lexical form; a
// state whose file was changed behind its back (size or time differ) is
// dropped, as that change would have overwritten the update.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/LastError.h"
#include "platform/ResourceId.h"

namespace platform {

/// One open update of a file; obtained from BeginUpdateResource and ended
/// (and freed) by EndUpdateResource.
struct ResourceUpdate;
using ResourceUpdateHandle = ResourceUpdate*;

/// Opens `path` for resource updates. With `deleteExisting` the update
/// starts from a file without resources. Returns nullptr and sets the last
/// error on failure: kErrorFileNotFound / kErrorPathNotFound, kErrorAccessDenied
/// (read-only, a folder, no permission), kErrorBadExeFormat (not a PE image,
/// or headers the updater cannot rewrite safely), kErrorInvalidData (the
/// resource tree is damaged: an update would lose the damaged resources;
/// accepted with `deleteExisting`, which drops them all anyway).
ResourceUpdateHandle BeginUpdateResource(const std::string& path, bool deleteExisting);

/// Adds or replaces the resource (`type`, `name`, `language`) with `data`;
/// empty `data` removes it. Names compare case-insensitively; a replaced
/// name keeps the case it had. Removing a resource that is not there fails
/// with kErrorResourceTypeNotFound, kErrorResourceNameNotFound or
/// kErrorResourceLangNotFound (for the first level that lacks it) and
/// changes nothing: a conversion deletes only resources it read, so a miss
/// means the update file is not what it believes. Other failures:
/// kErrorInvalidHandle, kErrorInvalidParameter (an empty name, or one longer
/// than 65,535 units). Changes take effect when the update is committed.
bool UpdateResource(ResourceUpdateHandle handle, const ResourceId& type, const ResourceId& name, std::uint16_t language,
                    std::span<const std::uint8_t> data);

/// Ends the update and frees the handle: with `discard` its changes are
/// dropped, otherwise they are committed to the file's state (and reach the
/// disk at the next flush). Fails with kErrorInvalidHandle.
bool EndUpdateResource(ResourceUpdateHandle handle, bool discard);

/// How a flush puts the new content into the file. Replace: a new file is
/// renamed over it, so that the file is whole at every moment. InPlace: it
/// is written over the old content, which reuses the old content's pages on
/// disk and in memory, for a working copy that nothing reads until a move
/// gives it its real name (see MoveSource); a failed write then leaves it
/// partial and drops its state. A file with an update still open is
/// replaced all the same.
enum class UpdateWrite { Replace, InPlace };

/// Writes the committed state of `path`, if any, and forgets it. True when
/// there was nothing to write or the write succeeded; otherwise the last
/// error says why (kErrorDiskFull, kErrorAccessDenied, kErrorNotSupported
/// when the resources cannot be placed in the file...) and the state stays
/// (unless a write in place failed midway).
bool FlushUpdates(const std::string& path, UpdateWrite how = UpdateWrite::Replace);

/// FlushUpdates for every file; false when any write failed (the last error
/// is that of the first failure).
bool FlushAllUpdates();

/// Forgets the committed state of `path` without writing it: the file was
/// deleted or replaced.
void DiscardUpdates(const std::string& path);

/// A description of the calling thread's last failed update operation,
/// naming the file and the offset concerned ("" when none failed).
std::string LastResourceUpdateFailure();

}  // namespace platform
