// The picture of one dialog: its template read from the preview file and
// drawn at its size, every visible control at its place in dialog units.
#pragma once

#include <optional>
#include <string>

#include "previewer/CPreviewImage.h"

namespace previewer {

/// The page body for the dialog template `dialog` with identifier `id`;
/// `dialogInit` holds the initial items of its list and combo boxes.
/// Throws platform::CursorError for a template that runs past its end.
std::string DialogBody(const ResourceData& dialog, const std::optional<ResourceData>& dialogInit,
                       const std::string& id);

}  // namespace previewer
