// The tag tests: substring questions on one tag piece, and the tag key,
// group code, id and name accessors built on its text.
#include "labels/TagTests.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <initializer_list>
#include <string_view>

#include "labels/WordSet.h"
#include "platform/CodePages.h"

namespace markup {

namespace {

bool IsStart(const CTagLabelPiece& tag) {
  return tag.IsStart() && !tag.IsEnd();
}
bool IsEnd(const CTagLabelPiece& tag) {
  return tag.IsEnd() && !tag.IsStart();
}

// Tags are short and asked often, a few words at a time: the first
// character of the word is looked for eight units at a time, and only where
// it stands is the rest compared.
bool Contains(std::u16string_view text, std::u16string_view word) {
  if (word.size() > text.size()) return false;
  if (word.empty()) return true;
  const char16_t first = word.front();
  const std::u16string_view rest = word.substr(1);
  const char16_t* units = text.data();
  const std::size_t last = text.size() - word.size();  // the last place the word can start
  auto matchesAt = [&](std::size_t at) {
    return std::char_traits<char16_t>::compare(units + at + 1, rest.data(), rest.size()) == 0;
  };
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(first));
  for (; at + 8 <= text.size() && at <= last; at += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
    for (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, wanted))); found != 0;
         found &= found - 1) {
      const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(found)) / 2;
      found &= found - 1;  // the second byte of the same unit
      if (candidate <= last && matchesAt(candidate)) return true;
    }
  }
#endif
  for (; at <= last; ++at)
    if (units[at] == first && matchesAt(at)) return true;
  return false;
}

bool Contains(const CTagLabelPiece& tag, std::u16string_view word) {
  return Contains(std::u16string_view(tag.tagText), word);
}

bool StartContainsAny(const CTagLabelPiece& tag, std::initializer_list<std::u16string_view> searchTexts) {
  if (!IsStart(tag)) return false;
  for (std::u16string_view searchText : searchTexts) {
    if (Contains(tag, searchText)) return true;
  }
  return false;
}

bool EndContainsAny(const CTagLabelPiece& tag, std::initializer_list<std::u16string_view> searchTexts) {
  if (!IsEnd(tag)) return false;
  for (std::u16string_view searchText : searchTexts) {
    if (Contains(tag, searchText)) return true;
  }
  return false;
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

bool ContainsAnyOf(std::u16string_view text, std::initializer_list<std::u16string_view> searchTexts) {
  for (std::u16string_view searchText : searchTexts) {
    if (Contains(text, searchText)) return true;
  }
  return false;
}
bool ContainsAnyOf(const CTagLabelPiece& tag, std::initializer_list<std::u16string_view> searchTexts) {
  return ContainsAnyOf(std::u16string_view(tag.tagText), searchTexts);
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

// Pieces the label grammars make for escapes, hotkey markers and shortcut
// separators: they carry no structure of their own.
bool IsSpecialCharacterPiece(std::u16string_view text) {
  static constexpr std::u16string_view kSpecial[] = {u"\\n", u"\\r", u"\\b", u"\\f", u"&", u"+", u","};
  for (std::u16string_view special : kSpecial) {
    if (text == special) return true;
  }
  return false;
}

// Markup tags are ASCII; ids and names are compared as narrow text, so every
// character is cut to its low byte.
std::string LowBytes(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) narrow.push_back(static_cast<char>(c & 0xFF));
  return narrow;
}

}  // namespace

bool ContainsText(std::u16string_view text, std::u16string_view word) {
  return Contains(text, word);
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
// The tags whose content is label text, but for one string: its start tag is
// recognised by "string id" so that "<stringtable>" does not qualify, its end
// tag by "string". The two tests ask every tag of a document, so all their
// words are looked for in one pass over it.
constexpr std::u16string_view kLabelTextTagWords[] = {
    u"legalcopyright", u"productversion", u"productname", u"comments", u"legaltrademarks", u"item",
    u"button",         u"label",          u"radiobutton", u"checkbox", u"caption"};
constexpr std::u16string_view kTextTagWords[] = {
    u"legalcopyright", u"productversion", u"productname", u"comments", u"legaltrademarks", u"item",   u"button",
    u"label",          u"radiobutton",    u"checkbox",    u"caption",  u"items",           u"string", u"string id"};
constexpr WordSet kTextTags(kTextTagWords);
constexpr WordSet::Mask kLabelTextBits = kTextTags.BitsOf(kLabelTextTagWords);
constexpr WordSet::Mask kItemBit = kTextTags.BitOf(u"item");
constexpr WordSet::Mask kItemsBit = kTextTags.BitOf(u"items");
constexpr WordSet::Mask kStringBit = kTextTags.BitOf(u"string");
constexpr WordSet::Mask kStringIdBit = kTextTags.BitOf(u"string id");
}  // namespace

bool IsTextStartTag(std::u16string_view tagText, bool isStart, bool isEnd) {
  if (!isStart || isEnd) return false;
  const WordSet::Mask found = kTextTags.Found(tagText);
  return (found & kItemsBit) == 0 && (found & (kStringIdBit | kLabelTextBits)) != 0;
}
bool IsTextStartTag(const CTagLabelPiece& tag) {
  return IsTextStartTag(tag.tagText, tag.IsStart(), tag.IsEnd());
}

bool IsTextEndTag(std::u16string_view tagText, bool isStart, bool isEnd) {
  if (isEnd && !isStart) return (kTextTags.Found(tagText) & (kStringBit | kLabelTextBits)) != 0;
  // An item start tag that is not the items tag.
  if (!isStart || isEnd) return false;
  const WordSet::Mask found = kTextTags.Found(tagText);
  return (found & kItemBit) != 0 && (found & kItemsBit) == 0;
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
  return IsStart(tag) && Contains(tag, u"item") && !Contains(tag, u"items");
}
bool IsItemEndTag(const CTagLabelPiece& tag) {
  return IsEnd(tag) && Contains(tag, u"item") && !Contains(tag, u"items");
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
