// Stand-ins for the Windows file services the converters use: existence,
// copy, move with replace, delete and the read-only attribute, plus the whole
// file reads and atomic writes the rest of the platform builds on.
//
// Paths are narrow byte strings in the native form ('/' separated). Every
// function that fails sets the calling thread's last error (Windows numbering,
// see LastError.h). Files without any write permission bit play the part of
// files with the read-only attribute: like on Windows, they are not replaced
// by a copy or move and not deleted until they are made writable again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/ImageBytes.h"

namespace platform {

/// True when anything exists at `path` (file, folder, device...).
bool PathExists(const std::string& path);

/// True when `path` names a regular file (following symbolic links); false
/// for folders, as a file lookup on Windows would not find them as files.
bool FileExists(const std::string& path);

/// What a copy promises should the machine stop: Durable, that it is on
/// disk before it has its name; Scratch, only that it is whole or absent
/// (for a working copy that a later step writes out or moves into place,
/// which is where the flush belongs).
enum class CopyDurability { Durable, Scratch };

/// Copies content, permissions and modification time of `src` to `dst`.
/// With `failIfExists` an existing `dst` fails with kErrorFileExists; without
/// it an existing read-only `dst` fails with kErrorAccessDenied. The copy is
/// written beside `dst` and renamed into place, so a failure never leaves a
/// partial `dst`.
bool CopyFile(const std::string& src, const std::string& dst, bool failIfExists,
              CopyDurability durability = CopyDurability::Durable);

/// Moves `src` onto `dst`, replacing an existing `dst` atomically and copying
/// across file systems (then deleting `src`). The content is on disk before
/// it takes the name `dst`. A read-only `dst` that is not `src` itself fails
/// with kErrorAccessDenied; folders move only within one file system
/// (kErrorNotSameDevice otherwise).
bool MoveFileReplace(const std::string& src, const std::string& dst);

/// Deletes a file; folders and read-only files fail with kErrorAccessDenied.
bool DeleteFile(const std::string& path);

/// For an existing path: it is not read-only and the process may write it.
/// For a missing path: whether a file could be created in its folder.
bool IsWritable(const std::string& path);

/// Sets (clears every write bit) or clears (gives back the write bits the
/// process umask allows for the classes that may read) the read-only state.
bool SetReadOnly(const std::string& path, bool readOnly);

/// Whether `path` has no write permission bit; nothing when it does not exist.
std::optional<bool> IsReadOnly(const std::string& path);

/// Everything before the last '/': "a/b/c.exe" -> "a/b", "/c.exe" -> "/",
/// "c.exe" -> ".".
std::string FolderOf(const std::string& path);

/// Everything after the last '/': "a/b/c.exe" -> "c.exe".
std::string FileNameOf(const std::string& path);

/// `name` inside `folder`: one '/' between them unless the folder already
/// ends with one ("a" + "b" -> "a/b", "/" + "b" -> "/b"); an empty folder
/// gives `name` alone.
std::string JoinPath(std::string_view folder, std::string_view name);

/// Creates a new folder that only this user can enter, under the system's
/// folder for temporary files, with a name no one else has; its path, or
/// nothing (last error set). The caller removes it.
std::optional<std::string> CreatePrivateTemporaryFolder(std::string_view prefix);

/// Removes an empty folder; false (last error set) when it cannot.
bool RemoveEmptyFolder(const std::string& path);

/// Creates `path` as a new empty file (mode 0644 before the umask); fails
/// with kErrorFileExists when anything already has that name.
bool CreateExclusive(const std::string& path);

/// Creates the folder `path` and every missing folder above it (mode 0777
/// less the umask). An existing folder is success; a name on the way that
/// exists but is not a folder fails with kErrorPathNotFound, an empty path
/// with kErrorInvalidParameter.
bool CreateFolders(const std::string& path);

/// The whole content of a regular file.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

/// The whole content of a regular file as ReadWholeFile gives it, for a
/// reader that only looks at it: a large file is mapped read-only instead
/// of copied into memory. (A mapped file truncated by someone else while it
/// is being read would fault, as a mapped image does; the files read so are
/// the user's own inputs, held for the length of one command.)
std::optional<ImageBytes> MapWholeFile(const std::string& path);

/// Replaces (or creates) `path` with `bytes` through a temporary file in the
/// same folder, flushed before the rename, with the mode ModeForReplacing
/// gives it.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
/// The same with the content written by `fill` into the temporary file, for
/// a content that is made as it is written; `fill` returns false (with the
/// last error set) to give up, and the target is then left as it was. A
/// Scratch file is not flushed before the rename.
bool WriteFileAtomically(const std::string& path, const std::function<bool(AtomicFile&)>& fill,
                         CopyDurability durability = CopyDurability::Durable);

/// The permission bits a file written in place of `path` gets: an existing
/// file keeps its own; a new one gets those of the file `like` (0666 when
/// `like` is empty or cannot be read) less the umask. Never the setuid,
/// setgid or sticky bit: new content must not inherit a privilege.
mode_t ModeForReplacing(const std::string& path, const std::string& like = {});

/// Gives `path` the permission bits `mode`.
bool SetMode(const std::string& path, mode_t mode);

/// `path` made absolute against the current folder and lexically normalised
/// ("." and ".." removed); symbolic links are not resolved, as on Windows.
std::string AbsolutePath(const std::string& path);

}  // namespace platform
