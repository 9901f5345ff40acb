// The files of a preview: the translated copy of a binary that the preview
// writer makes, with a mark that says so, and the page the previewer writes
// beside it. The mark is what lets a later preview delete the copy without
// trusting a path read back from the per-user record alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// Marks `path` as a preview this system wrote, with the language its
/// translated resources were written under (an extended attribute of the
/// file). False, with the last error set, where the file system keeps no
/// such attributes; the file is then only deleted along with the previewer
/// that showed it.
bool MarkAsPreview(const std::string& path, std::uint16_t language);
/// True when `path` carries the mark of MarkAsPreview.
bool IsMarkedPreview(const std::string& path);
/// The language of the mark: a binary may hold a resource in several
/// languages, and the previewer shows the translated one.
std::optional<std::uint16_t> PreviewLanguage(const std::string& path);

/// The page the previewer writes for the preview file `previewFile`.
std::string PreviewPagePath(const std::string& previewFile);

/// True when both paths name one existing file (the same device and inode).
bool SameExistingFile(const std::string& first, const std::string& second);

}  // namespace platform
