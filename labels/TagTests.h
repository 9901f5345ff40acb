// The tag tests: small questions about one tag piece of the markup (does it
// open a group, one resource, label text, a shortcut, ...) answered from the
// tag's complete text and its start or end flag, plus the tag key and group
// code the structure rules speak in. Used on both roads: by the models and
// the update visitor to read ids and names back, by the writer to find label
// text in the event stream, and by the tag checks before and after a
// translation.
//
// Every test is a plain substring search over the whole tag text, so a test
// also matches longer names and attributes that contain the searched text
// ("dialog" matches "<dialogs>", "button" matches the radiobutton tag).
// Callers rely on that breadth; the tests that must tell "item" from "items"
// say so explicitly.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "labels/CLabelPiece.h"

namespace markup {

/// The resource group a tag belongs to, as the structure rules number them.
enum GroupCode : int {
  kNoGroup = 0,
  kMenusGroup = 1,
  kDialogsGroup = 2,
  kStringTableGroup = 3,
  kVersionInfoGroup = 4,
};

/// The group tag name of a group code ("menus", "dialogs", "stringtable",
/// "versioninfo"); empty for 0 and for any code above 4.
std::string GroupTagName(int groupCode);

/// The key the structure rules use for a tag: its bare name in the thread's
/// ANSI code page, with a leading "/" for an end tag ("menu", "/menu").
std::string GetTagKey(const CTagLabelPiece& tag);

/// Whether `text` contains `word` (an empty word is in every text): the one
/// substring search every test of a tag's text is made of.
bool ContainsText(std::u16string_view text, std::u16string_view word);
/// Whether `text` contains any of `words`.
bool ContainsAnyText(std::u16string_view text, std::initializer_list<std::u16string_view> words);

// Base tests. A null search text yields false.

/// True when the piece is a start tag (start flag set, end flag clear) and
/// its tag text contains `searchText`.
bool IsStartTagContaining(const CTagLabelPiece& tag, const char16_t* searchText);
/// True when the piece is an end tag (end flag set, start flag clear) and
/// its tag text contains `searchText`.
bool IsEndTagContaining(const CTagLabelPiece& tag, const char16_t* searchText);

/// Group of a start tag, first match in the order "menus" 1, "items" 2,
/// "item" 1, "menu" 1, "dialogs" 2, "dialog" 2, "versioninfo" 4,
/// "stringtable" 3; otherwise 0 (and 0 for anything but a start tag).
GroupCode GetGroupOfStartTag(const CTagLabelPiece& tag);
/// The same order and codes for an end tag.
GroupCode GetGroupOfEndTag(const CTagLabelPiece& tag);

/// Start (end) tag of one of the four groups.
bool IsGroupStartTag(const CTagLabelPiece& tag);
bool IsGroupEndTag(const CTagLabelPiece& tag);

bool IsDialogsStartTag(const CTagLabelPiece& tag);
bool IsDialogsEndTag(const CTagLabelPiece& tag);
/// True for one dialog's tag and, by substring, for the dialogs group tag.
bool IsDialogStartTag(const CTagLabelPiece& tag);
bool IsDialogEndTag(const CTagLabelPiece& tag);
bool IsMenusStartTag(const CTagLabelPiece& tag);
bool IsMenusEndTag(const CTagLabelPiece& tag);
/// True for one menu's tag and, by substring, for the menus group tag.
bool IsMenuStartTag(const CTagLabelPiece& tag);
bool IsMenuEndTag(const CTagLabelPiece& tag);
/// True for one string's tag and, by substring, for "<stringtable>".
bool IsStringStartTag(const CTagLabelPiece& tag);
bool IsVersionInfoStartTag(const CTagLabelPiece& tag);
/// Start tag containing "versioninfo", "legalcopyright", "comments",
/// "productversion" or "productname"; "legaltrademarks" is not among them.
bool IsVersionFieldStartTag(const CTagLabelPiece& tag);
bool IsResourcesStartTag(const CTagLabelPiece& tag);
bool IsResourcesEndTag(const CTagLabelPiece& tag);
/// The start tag that opens one resource: "dialog id", "menu id",
/// "string id" or "versioninfo".
bool IsResourceStartTag(const CTagLabelPiece& tag);
bool IsShortcutStartTag(const CTagLabelPiece& tag);
bool IsShortcutEndTag(const CTagLabelPiece& tag);

/// A start tag after which label text follows (a string, a version field,
/// a menu or combo-box item, a control, a caption), never the items tag.
bool IsTextStartTag(const CTagLabelPiece& tag);
/// A tag that ends label text: an end tag of the same vocabulary (the items
/// end tag included, since it contains "item"), or else an item start tag
/// that is not the items tag (a menu item's label ends where its sub-items
/// begin).
bool IsTextEndTag(const CTagLabelPiece& tag);
/// The same two on a tag's text and flags, for callers that hold them
/// apart from a piece.
bool IsTextStartTag(std::u16string_view tagText, bool isStart, bool isEnd);
bool IsTextEndTag(std::u16string_view tagText, bool isStart, bool isEnd);

/// Start (end) tag, not containing "items", of an item, a radiobutton, a
/// button, a label, a checkbox or a caption.
bool IsControlStartTag(const CTagLabelPiece& tag);
bool IsControlEndTag(const CTagLabelPiece& tag);
/// Start (end) tag containing "item" but not "items".
bool IsItemStartTag(const CTagLabelPiece& tag);
bool IsItemEndTag(const CTagLabelPiece& tag);

/// True for every start or end tag; for a stand-alone piece, true unless it
/// is a numbered placeholder ("%1", "%12") or a special-character piece.
bool IsStructuralPiece(const CTagLabelPiece& tag);
/// The pieces that may be added, deleted and moved with a message only:
/// "\n", "\r", "\b", "\f", "&", "+", "," and the "&&" of a string.
bool IsSpecialCharacterPiece(const CTagLabelPiece& tag);

/// The value of the first "id=" of the tag text: the text between the next
/// two double quotes after it, each character cut to its low 8 bits. Empty
/// when there is no "id=" or no closing quote.
std::string GetIdAttribute(const CTagLabelPiece& tag);

/// The tag name as written: the characters after the first "<" up to the
/// first blank after it or, when there is none, up to the first ">" after it
/// ("dialog", "item", "/item"), each cut to its low 8 bits. Empty when there
/// is no "<" or no terminator.
std::string GetTagName(const CTagLabelPiece& tag);

}  // namespace markup
