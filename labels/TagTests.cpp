// The tag tests: substring questions on one tag piece, and the tag key,
// group code, id and name accessors built on its text.
#include "labels/TagTests.h"

#include "labels/LabelEscapes.h"

#include <initializer_list>
#include <string_view>

#include "platform/CodePages.h"

namespace markup {

namespace {

bool IsStart(const CTagLabelPiece& tag) {
  return tag.IsStart() && !tag.IsEnd();
}
bool IsEnd(const CTagLabelPiece& tag) {
  return tag.IsEnd() && !tag.IsStart();
}

bool Contains(std::u16string_view text, std::u16string_view word) {
  return text.find(word) != std::u16string_view::npos;
}

// "item" but not "items": a menu or combo-box item, never the items tag,
// which contains the shorter word.
bool IsItemNotItems(std::u16string_view text) {
  return Contains(text, u"item") && !Contains(text, u"items");
}

bool Contains(const CTagLabelPiece& tag, std::u16string_view word) {
  return Contains(std::u16string_view(tag.tagText), word);
}

bool StartContainsAny(const CTagLabelPiece& tag, std::initializer_list<std::u16string_view> searchTexts) {
  return IsStart(tag) && ContainsAnyText(tag.tagText, searchTexts);
}

bool EndContainsAny(const CTagLabelPiece& tag, std::initializer_list<std::u16string_view> searchTexts) {
  return IsEnd(tag) && ContainsAnyText(tag.tagText, searchTexts);
}

// The group classification order. "menus" comes before "menu" and "items"
// before "item" because the shorter names are substrings of the longer ones;
// any other "item" tag (a combo-box item inside a dialog too) counts as menus.
struct GroupMatch {
  const char16_t* searchText;
  GroupCode group;
};
constexpr GroupMatch kGroupOrder[] = {
    {u"menus", kMenusGroup},
    {u"items", kDialogsGroup},
    {u"item", kMenusGroup},
    {u"menu", kMenusGroup},
    {u"dialogs", kDialogsGroup},
    {u"dialog", kDialogsGroup},
    {u"versioninfo", kVersionInfoGroup},
    {u"stringtable", kStringTableGroup},
};

template <typename Test>
GroupCode ClassifyGroup(const CTagLabelPiece& tag, Test test) {
  for (const GroupMatch& match : kGroupOrder) {
    if (test(tag, match.searchText)) return match.group;
  }
  return kNoGroup;
}

constexpr std::initializer_list<std::u16string_view> kGroupTags = {u"menus", u"dialogs", u"versioninfo",
                                                                   u"stringtable"};

constexpr std::initializer_list<std::u16string_view> kControlTags = {u"item",  u"radiobutton", u"button",
                                                                     u"label", u"checkbox",    u"caption"};

bool ContainsAnyOf(const CTagLabelPiece& tag, std::initializer_list<std::u16string_view> searchTexts) {
  return ContainsAnyText(tag.tagText, searchTexts);
}

// Numbered placeholders are recognised the way the tag checks always have:
// the text after "%" is read as an integer with its characters reversed, so
// "%1" and "%12" qualify and "%s" and "%0" do not. Only whether the value is
// non-zero matters, so the digits are inspected rather than converted, which
// keeps a long run of digits from overflowing.
bool IsNumberedPlaceholder(std::u16string_view text) {
  if (text.empty() || text.front() != u'%') return false;
  // The text after "%", read from its last character to its first.
  const std::u16string_view digits = text.substr(1);
  auto at = digits.rbegin();
  auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (at != digits.rend() && isSpace(*at)) ++at;
  if (at != digits.rend() && (*at == u'+' || *at == u'-')) ++at;
  for (; at != digits.rend() && *at >= u'0' && *at <= u'9'; ++at) {
    if (*at != u'0') return true;
  }
  return false;
}

// Pieces the label grammars make for escapes, hotkey markers, shortcut
// separators and the doubled "&" of a literal ampersand in a string: they
// carry no structure of their own. The doubled "%" of a format is
// structure: a format without it prints another text.
bool IsSpecialCharacterPiece(std::u16string_view text) {
  static constexpr std::u16string_view kSpecial[] = {u"\\n", u"\\r", u"\\b", u"\\f", u"&", u"+", u",", u"&&"};
  for (std::u16string_view special : kSpecial) {
    if (text == special) return true;
  }
  return false;
}


}  // namespace

bool ContainsText(std::u16string_view text, std::u16string_view word) {
  return Contains(text, word);
}

bool ContainsAnyText(std::u16string_view text, std::initializer_list<std::u16string_view> words) {
  for (std::u16string_view word : words)
    if (Contains(text, word)) return true;
  return false;
}

std::string GroupTagName(int groupCode) {
  switch (groupCode) {
    case kMenusGroup: return "menus";
    case kDialogsGroup: return "dialogs";
    case kStringTableGroup: return "stringtable";
    case kVersionInfoGroup: return "versioninfo";
    default: return {};
  }
}

std::string GetTagKey(const CTagLabelPiece& tag) {
  std::string name = platform::CodePages::ToAnsi(tag.name);
  return IsEnd(tag) ? "/" + name : name;
}

bool IsStartTagContaining(const CTagLabelPiece& tag, const char16_t* searchText) {
  return searchText != nullptr && IsStart(tag) && Contains(tag, searchText);
}

bool IsEndTagContaining(const CTagLabelPiece& tag, const char16_t* searchText) {
  return searchText != nullptr && IsEnd(tag) && Contains(tag, searchText);
}

GroupCode GetGroupOfStartTag(const CTagLabelPiece& tag) {
  return ClassifyGroup(tag, IsStartTagContaining);
}
GroupCode GetGroupOfEndTag(const CTagLabelPiece& tag) {
  return ClassifyGroup(tag, IsEndTagContaining);
}

bool IsGroupStartTag(const CTagLabelPiece& tag) {
  return StartContainsAny(tag, kGroupTags);
}
bool IsGroupEndTag(const CTagLabelPiece& tag) {
  return EndContainsAny(tag, kGroupTags);
}

bool IsDialogsStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"dialogs");
}
bool IsDialogsEndTag(const CTagLabelPiece& tag) {
  return IsEndTagContaining(tag, u"dialogs");
}
bool IsDialogStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"dialog");
}
bool IsDialogEndTag(const CTagLabelPiece& tag) {
  return IsEndTagContaining(tag, u"dialog");
}
bool IsMenusStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"menus");
}
bool IsMenusEndTag(const CTagLabelPiece& tag) {
  return IsEndTagContaining(tag, u"menus");
}
bool IsMenuStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"menu");
}
bool IsMenuEndTag(const CTagLabelPiece& tag) {
  return IsEndTagContaining(tag, u"menu");
}
bool IsStringStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"string");
}
bool IsVersionInfoStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"versioninfo");
}

bool IsVersionFieldStartTag(const CTagLabelPiece& tag) {
  return StartContainsAny(tag, {u"versioninfo", u"legalcopyright", u"comments", u"productversion", u"productname"});
}

bool IsResourcesStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"resources");
}
bool IsResourcesEndTag(const CTagLabelPiece& tag) {
  return IsEndTagContaining(tag, u"resources");
}

bool IsResourceStartTag(const CTagLabelPiece& tag) {
  // Any of the four; strings, the most numerous resources, are asked first.
  return StartContainsAny(tag, {u"string id", u"dialog id", u"menu id", u"versioninfo"});
}

bool IsShortcutStartTag(const CTagLabelPiece& tag) {
  return IsStartTagContaining(tag, u"shortcut");
}
bool IsShortcutEndTag(const CTagLabelPiece& tag) {
  return IsEndTagContaining(tag, u"shortcut");
}

namespace {
// The tags whose content is label text, but for one string: its start tag
// is recognised by "string id", so that "<stringtable>" does not qualify,
// its end tag by "string".
constexpr std::initializer_list<std::u16string_view> kLabelTextTags = {
    u"legalcopyright", u"productversion", u"productname", u"comments",    u"legaltrademarks", u"item",
    u"button",         u"label",          u"radiobutton", u"checkbox",    u"caption"};
}  // namespace

bool IsTextStartTag(std::u16string_view tagText, bool isStart, bool isEnd) {
  if (!isStart || isEnd || Contains(tagText, u"items")) return false;
  return Contains(tagText, u"string id") || ContainsAnyText(tagText, kLabelTextTags);
}
bool IsTextStartTag(const CTagLabelPiece& tag) {
  return IsTextStartTag(tag.tagText, tag.IsStart(), tag.IsEnd());
}

bool IsTextEndTag(std::u16string_view tagText, bool isStart, bool isEnd) {
  if (isEnd && !isStart) return Contains(tagText, u"string") || ContainsAnyText(tagText, kLabelTextTags);
  // A menu item's label ends where its sub-items begin: an item start tag
  // that is not the items tag.
  return isStart && !isEnd && IsItemNotItems(tagText);
}
bool IsTextEndTag(const CTagLabelPiece& tag) {
  return IsTextEndTag(tag.tagText, tag.IsStart(), tag.IsEnd());
}

bool IsControlStartTag(const CTagLabelPiece& tag) {
  return IsStart(tag) && !Contains(tag, u"items") && ContainsAnyOf(tag, kControlTags);
}

bool IsControlEndTag(const CTagLabelPiece& tag) {
  return IsEnd(tag) && !Contains(tag, u"items") && ContainsAnyOf(tag, kControlTags);
}

bool IsItemStartTag(const CTagLabelPiece& tag) {
  return IsStart(tag) && IsItemNotItems(tag.tagText);
}
bool IsItemEndTag(const CTagLabelPiece& tag) {
  return IsEnd(tag) && IsItemNotItems(tag.tagText);
}

bool IsSpecialCharacterPiece(const CTagLabelPiece& tag) {
  return IsSpecialCharacterPiece(tag.tagText);
}

bool IsStructuralPiece(const CTagLabelPiece& tag) {
  if (IsStart(tag) || IsEnd(tag)) return true;
  return !IsNumberedPlaceholder(tag.tagText) && !IsSpecialCharacterPiece(tag.tagText);
}

std::string GetIdAttribute(const CTagLabelPiece& tag) {
  const std::u16string_view text(tag.tagText);
  const std::size_t id = text.find(u"id=");
  if (id == std::u16string_view::npos) return {};
  const std::size_t open = text.find(u'"', id + 3);
  if (open == std::u16string_view::npos) return {};
  const std::size_t close = text.find(u'"', open + 1);
  if (close == std::u16string_view::npos) return {};
  return LowBytes(text.substr(open + 1, close - open - 1));
}

std::string GetTagName(const CTagLabelPiece& tag) {
  const std::u16string_view text(tag.tagText);
  const std::size_t open = text.find(u'<');
  if (open == std::u16string_view::npos) return {};
  std::size_t end = text.find(u' ', open + 1);
  if (end == std::u16string_view::npos) end = text.find(u'>', open + 1);
  if (end == std::u16string_view::npos) return {};
  return LowBytes(text.substr(open + 1, end - open - 1));
}

}  // namespace markup
