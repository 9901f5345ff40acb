// The picture of one menu: its bar with every pop-up opened below its bar
// entry or beside its parent entry.
#pragma once

#include <string>

#include "previewer/CPreviewImage.h"

namespace previewer {

/// The page body for the menu template `menu` with identifier `id`.
std::string MenuBody(const ResourceData& menu, const std::string& id);

}  // namespace previewer
