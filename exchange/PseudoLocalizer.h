// Pseudo-localisation: every target filled with an accented, bracketed and
// lengthened form of its source, so that a merged binary shows at a glance
// which labels are cut short and which texts never went through the
// document.
#pragma once

#include "host/document/CBilingualDocument.h"

namespace exchange {

/// Fills every segment's target. Letters take accents, the text stands in
/// "[" ... "]" and grows by `expandPercent` of its length in "~", as far as
/// the label's length limit allows; inline tags (hotkeys, placeholders,
/// escapes) stay where they are. A menu shortcut keeps its source, since its
/// key names must stay valid.
void PseudoLocalize(host::CBilingualDocument& document, int expandPercent);

}  // namespace exchange
