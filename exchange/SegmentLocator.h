// Where each segment of a bilingual document stands: its stable identifier
// and the facts a translator's tool wants beside it (the resource kind, the
// control and its size, the length the merge allows). Everything is read
// from the document's structure tags, so any .vqd, old or new, has them;
// docs/document-format.md describes the identifiers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/document/CBilingualDocument.h"

namespace exchange {

/// The resource kinds a segment can belong to.
enum class ResourceKind { kString, kDialog, kMenu, kVersionInfo, kOther };

/// The kind's word ("string", "dialog", "menu", "versioninfo", "other").
const char* ResourceKindName(ResourceKind kind);

/// One segment's place.
struct SegmentPlace {
  /// E.g. "dialog:IDD_ABOUT:control:100:text"; unique in its document.
  std::string id;
  /// The segment's index among the document's events.
  std::size_t event = 0;
  ResourceKind kind = ResourceKind::kOther;
  /// The element the label stands in: a control class ("button"),
  /// "caption", "item", "shortcut", "string", a version field name.
  std::string element;
  /// The control the label belongs to (its class and its size in dialog
  /// units), when it is a dialog control's.
  std::string controlClass;
  std::optional<int> width, height;
  /// The most UTF-16 units the merge accepts for the label; none when it
  /// sets no limit. A menu item's label and its shortcut share theirs.
  std::optional<std::size_t> lengthLimit;
};

/// The places of the document's segments, in document order.
std::vector<SegmentPlace> LocateSegments(const host::CBilingualDocument& document);

/// Whether a hotkey marker "&" is an inline tag in labels of this kind (so
/// that a literal "&" there is the doubled "&&" of the binary).
bool HasHotkeys(ResourceKind kind);

}  // namespace exchange
