/*
 * Checks the tags of a label document by themselves and against a second list of tags, and reports
 * the differences. CheckTagOrder tests which tag may follow which; CheckTagBalance pairs start and
 * end tags on a stack and tracks the current resource group. Both clear failed_ first and let Send
 * set it. Compare pairs two tag lists by key, and CheckOrder walks two lists side by side; these
 * report directly and keep a result of their own. Tag lists hold plain pointers to the tags, so
 * the pieces must outlive them.
 */
#include "verifier/CTagChecker.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "labels/TagTests.h"
#include "platform/CodePages.h"

namespace verifier {

using markup::CTagLabelPiece;

namespace {

// FormatMessage fills the "%s" places in order. Tests compare several of these texts letter for
// letter, so spelling, spacing and capitals count.
constexpr char16_t kResourcesExpected[] = u"Tag order has been changed. Tag '<Resources>' was expected.";
constexpr char16_t kResourcesNotExpected[] = u"Tag order has been changed. Tag '<Resources>' is not expected.";
constexpr char16_t kUnexpectedTag[] = u"Unexpected tag '%s' detected .";
constexpr char16_t kDuplicateTag[] = u"The tag '%s' is a duplicate tag.";
constexpr char16_t kOpenTagMissing[] = u"Expected open tag missing for '%s'.";
constexpr char16_t kClosingTagMissing[] = u"Expected closing tag missing for '%s'.";
constexpr char16_t kResourceOrder[] = u"The order of the resources has been modified.";
constexpr char16_t kResourceDuplicated[] = u"The '%s' resource has been duplicated.";
constexpr char16_t kTagInserted[] = u"The tag '%s' has been inserted.";
constexpr char16_t kUnexpectedSegment[] = u"Unexpected segment has been found.";
constexpr char16_t kTagDeleted[] = u"The tag '%s' has been deleted.";
constexpr char16_t kShortcutDeleted[] = u"The shortcut segment has been deleted.";
constexpr char16_t kShortcutInserted[] = u"The shortcut segment has been inserted.";
constexpr char16_t kItemDeleted[] = u"An '<item>' segment has been deleted within the resource '%s'.";
constexpr char16_t kMenuDeleted[] = u"An '<menu>' segment has been deleted within the resource '%s'.";
constexpr char16_t kGroupBoxDeleted[] = u"The '%s' segment has been deleted within the resource '%s'.";
constexpr char16_t kItemInserted[] = u"An extra '<item>' segment has been inserted within the resource '%s'.";
constexpr char16_t kMenuInserted[] = u"An extra '<menu>' segment has been inserted within the resource '%s'.";
constexpr char16_t kGroupBoxInserted[] =
    u"An extra '<groupbox...>' segment has been inserted within the resource '%s'.";
constexpr char16_t kOrderChanged[] = u"Tag order has been changed. Tag '%s' was expected.";

// Messages can share a number: 100 goes with missing start and end tags, group order and repeated
// groups, and 16 with inserted tags from both the balance check and Compare.
constexpr int kNumberOrder = 40;
constexpr int kNumberUnexpected = 56;
constexpr int kNumberDuplicate = 91;
constexpr int kNumberBalance = 100;
constexpr int kNumberInserted = 16;
constexpr int kNumberSegment = 63;
constexpr int kNumberDeleted = 17;

// What extraction writes beyond the markup rules, so that an untouched
// document passes the tag checks: controls in a dialog's items without text
// of their own to translate (list boxes with their initial items, edit
// controls with their initial text), accepted where the other controls may
// stand; and the fields of a version resource that holds the texts of
// several languages, each language's fields in order after the last's.
const std::vector<std::string> kVersionFields = {"comments", "legalcopyright", "productversion", "productname",
                                                 "legaltrademarks"};
// The key is the previous tag and the list is what may come next: after "/label" an "edit" is
// accepted. The table copies kVersionFields while it is built, so that list must stay defined
// above it.
const std::map<std::string, std::vector<std::string>> kExtractionSuccessors = {
    {"/comments", kVersionFields},
    {"/legalcopyright", kVersionFields},
    {"/productversion", kVersionFields},
    {"/productname", kVersionFields},
    {"/legaltrademarks", kVersionFields},
    {"items", {"listbox", "edit"}},
    {"/label", {"listbox", "edit"}},
    {"/button", {"listbox", "edit"}},
    {"/checkbox", {"listbox", "edit"}},
    {"/radiobutton", {"listbox", "edit"}},
    {"/combobox", {"listbox", "edit"}},
    {"/groupbox", {"listbox", "edit"}},
    {"/item", {"/listbox"}},
    {"combobox", {"/combobox"}},
    {"listbox", {"item", "/listbox"}},
    {"/listbox", {"label", "button", "radiobutton", "checkbox", "groupbox", "combobox", "listbox", "edit", "/items"}},
    {"edit", {"/edit"}},
    {"/edit", {"label", "button", "radiobutton", "checkbox", "groupbox", "combobox", "listbox", "edit", "/items"}},
};

// The balance check asks by name and does not consult kExtractionSuccessors, so a control added to
// that table may need adding here as well.
bool IsQuietControl(const std::string& name) {
  return name == "listbox" || name == "edit";
}

// Without a colon, find gives npos and substr returns the whole text.
std::u16string CutAtColon(const std::u16string& text) {
  return text.substr(0, text.find(u':'));
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds the letters A to Z and no others, which is enough for the tag names compared here.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool IsEndOnly(const CTagLabelPiece& tag) {
  return tag.IsEnd() && !tag.IsStart();
}

bool IsShortcutTag(const CTagLabelPiece& tag) {
  return markup::IsShortcutStartTag(tag) || markup::IsShortcutEndTag(tag);
}

std::u16string Name(const CTagLabelPiece& tag) {
  return platform::CodePages::FromAnsi(markup::GetTagName(tag));
}

// The key of a tag in a comparison: its text, and the texts of the item
// and the resource it stands in, each when there is one.
struct TagKey {
  // Must not be null, while the item and the resource may be. The three point at texts inside the
  // tags and own nothing.
  const std::u16string* text;
  const std::u16string* item;
  const std::u16string* resource;

  static bool Same(const std::u16string* a, const std::u16string* b) {
    // The pointer comparison settles two nulls and two tags under the same parent without reading
    // a text. A null against a text is a difference.
    return a == b || (a && b && *a == *b);
  }
  bool operator==(const TagKey& other) const {
    return *text == *other.text && Same(item, other.item) && Same(resource, other.resource);
  }
  bool IsOnly(std::u16string_view alone) const { return !item && !resource && *text == alone; }
  /// The key as the markup spells it: "TEXT:ITEM:RESOURCE", narrow.
  std::string Spelt() const {
    std::string spelt = platform::CodePages::ToAnsi(*text);
    if (item) spelt += ":" + platform::CodePages::ToAnsi(*item);
    if (resource) spelt += ":" + platform::CodePages::ToAnsi(*resource);
    return spelt;
  }
};

struct TagKeyHash {
  std::size_t operator()(const TagKey& key) const {
    const std::hash<std::u16string_view> hash;
    // Hashes the texts and not the addresses: operator== takes equal texts of two documents as one
    // key, and equal keys must have equal hashes.
    std::size_t h = hash(*key.text);
    if (key.item) h = h * 31 + hash(*key.item);
    if (key.resource) h = h * 131 + hash(*key.resource);
    return h;
  }
};

}  // namespace

bool HasIdAttribute(const CTagLabelPiece& tag) {
  // The leading space keeps out attributes that merely end in "id", such as "grid=".
  return tag.tagText.find(u" id=", 1) != std::u16string::npos;
}

// Counts by the whole tag text, so dialogs with different ids are counted apart. Tags that are
// start and end at once are left out.
TagCounts CountStartTags(const markup::LabelPieceList& pieces) {
  TagCounts counts;
  for (const auto& piece : pieces)
    if (const CTagLabelPiece* tag = markup::AsTag(piece); tag && tag->IsStart() && !tag->IsEnd()) ++counts[tag->tagText];
  return counts;
}

std::size_t AllowedOccurrences(const TagCounts* source, const std::u16string& text) {
  if (!source) return 1;
  const auto found = source->find(text);
  // A text that the source lacks may still stand once; one that it holds twice may stand twice.
  return found == source->end() ? 1 : std::max<std::size_t>(found->second, 1);
}

// Comparing the two flags drops tags that are both start and end, or neither.
TagList StartAndEndTags(const markup::LabelPieceList& pieces) {
  TagList tags;
  for (const auto& piece : pieces)
    if (const CTagLabelPiece* tag = markup::AsTag(piece); tag && tag->IsStart() != tag->IsEnd()) tags.push_back(tag);
  return tags;
}

void CTagChecker::Send(const std::u16string& text, int level, int number, const markup::CLabelPiece& at) {
  reporter_.Report(text, level, number, at);
  failed_ = true;
}

bool CTagChecker::CanFollow(const std::string& key, const std::string& previousKey) const {
  if (rules_.CanFollow(key, previousKey)) return true;
  // The table can permit more than the rules do, but it forbids nothing.
  const auto quiet = kExtractionSuccessors.find(previousKey);
  return quiet != kExtractionSuccessors.end() &&
         std::find(quiet->second.begin(), quiet->second.end(), key) != quiet->second.end();
}

// Judges each tag by its predecessor alone. An unexpected tag still becomes the predecessor of the
// next one, so one stray tag can lead to two findings. A list without tags passes.
bool CTagChecker::CheckTagOrder(const markup::LabelPieceList& pieces) {
  failed_ = false;
  const TagList tags = StartAndEndTags(pieces);
  if (tags.empty()) return false;
  if (!markup::IsResourcesStartTag(*tags.front())) Send(kResourcesExpected, kError, kNumberOrder, *tags.front());
  // The later occurrences of each dialog or menu start tag with an id.
  std::unordered_map<std::u16string, std::vector<std::size_t>> occurrences;
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (HasIdAttribute(*tags[i]) && (markup::IsDialogStartTag(*tags[i]) || markup::IsMenuStartTag(*tags[i])))
      occurrences[tags[i]->tagText].push_back(i);
  // Each tag's key is made once: it is the next tag's previous key.
  std::string previousKey = markup::GetTagKey(*tags.front()), key;
  for (std::size_t i = 1; i < tags.size(); ++i, std::swap(key, previousKey)) {
    const CTagLabelPiece& tag = *tags[i];
    key = markup::GetTagKey(tag);
    if (HasIdAttribute(tag) && (markup::IsDialogStartTag(tag) || markup::IsMenuStartTag(tag))) {
      const std::vector<std::size_t>& all = occurrences[tag.tagText];
      // Extra copies are reported from an earlier copy. With one allowed and copies at places 3
      // and 9, the visit to 3 reports 9, and the visit to 9 finds nothing later.
      const std::size_t allowed = AllowedOccurrences(sourceCounts_, tag.tagText);
      for (std::size_t k = allowed; k < all.size(); ++k)
        if (const std::size_t later = all[k]; later > i) Send(FormatMessage(kDuplicateTag, {tags[later]->tagText}), kError, kNumberDuplicate, *tags[later]);
    }
    if (!CanFollow(key, previousKey)) {
      if (markup::IsResourcesStartTag(tag))
        Send(kResourcesNotExpected, kError, kNumberOrder, tag);
      else
        Send(FormatMessage(kUnexpectedTag, {tag.tagText}), kError, kNumberUnexpected, tag);
    }
  }
  return failed_;
}

bool CTagChecker::CheckTagBalance(const markup::LabelPieceList& pieces) {
  failed_ = false;
  // State of an earlier run must go: a group left in groupsSeen_ would make its first appearance
  // in this list look like a repeat.
  open_.clear();
  groupsSeen_.clear();
  currentGroup_ = 0;
  const CTagLabelPiece* firstTag = nullptr;
  for (const auto& piece : pieces) {
    const CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag) continue;
    if (!firstTag) firstTag = tag;
    if (tag->IsStart() && !tag->IsEnd()) {
      // A refused tag stays off the stack, so it can neither be closed nor be reported as left
      // open.
      if (StartTagStep(*tag, *firstTag)) open_.push_back(tag);
    } else if (IsEndOnly(*tag)) {
      // EndTagStep leaves the matching start tag on top, and the pop completes the pair. After the
      // end of a group the current group is 0, meaning none.
      if (EndTagStep(*tag)) {
        open_.pop_back();
        if (markup::IsGroupEndTag(*tag)) currentGroup_ = 0;
      }
    }
  }
  // Tags still open at the end are reported from the innermost outwards.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    Send(FormatMessage(kClosingTagMissing, {(*it)->tagText}), kError, kNumberBalance, **it);
  return failed_;
}

bool CTagChecker::StartTagStep(const CTagLabelPiece& tag, const CTagLabelPiece& firstTag) {
  if (open_.empty()) {
    if (markup::IsGroupStartTag(tag)) EnterGroup(tag, firstTag);
    return true;
  }
  const CTagLabelPiece& top = *open_.back();
  if (tag.name == top.name) {
    // Menus and items may stand directly inside their own kind. Another tag inside one of the same
    // name, such as a dialog in a dialog, counts as inserted.
    const bool nested = (markup::ContainsText(tag.tagText, u"menu") && markup::ContainsText(top.tagText, u"menu")) ||
                        (markup::ContainsText(tag.tagText, u"item") && markup::ContainsText(top.tagText, u"item"));
    if (!nested) {
      Send(FormatMessage(kTagInserted, {tag.tagText}), kError, kNumberInserted, tag);
      return false;
    }
  }
  const std::string name = markup::GetTagName(tag);
  // List boxes and edit controls count as dialog vocabulary here, in line with the order check, so
  // that extracted documents pass.
  const bool inVocabulary = rules_.IsTagOfGroup(name, currentGroup_) ||
                            (currentGroup_ == markup::kDialogsGroup && IsQuietControl(name));
  if (currentGroup_ == 0 || !inVocabulary) {
    // An unexpected segment is reported but accepted onto the stack, since its end tag would
    // otherwise bring a second finding.
    if (!EnterGroup(tag, firstTag)) Send(kUnexpectedSegment, kError, kNumberSegment, tag);
  } else if (markup::IsGroupStartTag(tag)) {
    EnterGroup(tag, firstTag);
  }
  return true;
}

bool CTagChecker::EnterGroup(const CTagLabelPiece& tag, const CTagLabelPiece& firstTag) {
  // Outside a group, a tag of a menu, item or dialog is enough to enter one even if the group's
  // own start tag is missing. Inside a group, a group start tag is needed.
  const bool mayEnter =
      (currentGroup_ == 0 && markup::ContainsAnyText(tag.tagText, {u"item", u"menu", u"items", u"dialog"})) ||
      markup::IsGroupStartTag(tag);
  if (!mayEnter) return false;
  const int group = markup::GetGroupOfStartTag(tag);
  // Compares with the group entered last, not with the highest so far. For groups numbered 2, 1, 2
  // the second entry is out of order, and the third is a repeat but in order.
  if (!groupsSeen_.empty() && groupsSeen_.back() > group)
    Send(kResourceOrder, kError, kNumberBalance, firstTag);
  if (std::find(groupsSeen_.begin(), groupsSeen_.end(), group) != groupsSeen_.end())
    Send(FormatMessage(kResourceDuplicated, {tag.tagText}), kError, kNumberBalance, tag);
  // Recorded even after a finding, so that the next group is measured against this one.
  groupsSeen_.push_back(group);
  currentGroup_ = group;
  return true;
}

bool CTagChecker::EndTagStep(const CTagLabelPiece& tag) {
  // The end tag's name is "/name"; the open tag's is "name".
  const std::u16string name = tag.name.starts_with(u'/') ? tag.name.substr(1) : tag.name;
  // Searches from the innermost open tag outwards; depth is the number of tags left open inside
  // the match. With menu, item and shortcut open, an end tag for menu has depth 2: shortcut and
  // item are reported and popped, and menu stays for the caller to pop.
  for (std::size_t depth = 0; depth < open_.size(); ++depth) {
    const CTagLabelPiece& open = *open_[open_.size() - 1 - depth];
    if (open.name != name) continue;
    for (std::size_t n = 0; n < depth; ++n) {
      Send(FormatMessage(kClosingTagMissing, {open_.back()->tagText}), kError, kNumberBalance, *open_.back());
      open_.pop_back();
    }
    return true;
  }
  // Nothing is popped when no start tag matches, so one stray end tag does not upset the pairs
  // around it.
  Send(FormatMessage(kOpenTagMissing, {tag.tagText}), kError, kNumberBalance, tag);
  return false;
}

// Pairs the tags of both sides by key, whatever their order, as CheckOrder looks at that. Source
// tags without a partner are deleted, target tags without one inserted. The result is true when a
// difference other than a shortcut was found.
bool CTagChecker::Compare(const TagList& source, const TagList& target, const CTagLabelPiece* anchor, int level) {
  if (!anchor && !target.empty()) anchor = target.front();
  // The key of every tag: its text, then the item and the resource it
  // stands in, so that equal tags of different places never pair. The key
  // points at the tags' texts: it is spelt out only to order what is left.
  auto keysOf = [](const TagList& tags) {
    std::vector<std::pair<TagKey, const CTagLabelPiece*>> keyed;
    keyed.reserve(tags.size());
    const std::u16string* resourcePrefix = nullptr;
    const std::u16string* itemPrefix = nullptr;
    bool inComboBox = false;
    for (const CTagLabelPiece* tag : tags) {
      if (IsEndOnly(*tag)) {
        // End tags take no part in the comparison; they end the document
        // and items.
        if (markup::IsResourcesEndTag(*tag)) break;
        const bool endsComboBox = markup::ContainsText(tag->tagText, u"combobox");
        if (endsComboBox || (!inComboBox && markup::ContainsText(tag->tagText, u"item"))) itemPrefix = nullptr;
        continue;
      }
      // The prefixes change before the key is built, so a resource or item start tag that opens no
      // group is part of its own key.
      if (markup::IsResourceStartTag(*tag)) {
        resourcePrefix = &tag->tagText;
        itemPrefix = nullptr;
      } else if (tag->IsStart() && markup::ContainsAnyText(tag->tagText, {u"item id", u"combobox"})) {
        itemPrefix = &tag->tagText;
        if (markup::ContainsText(tag->tagText, u"combobox")) inComboBox = true;
      }
      const bool groupStart = markup::IsGroupStartTag(*tag);
      // A group start tag is compared by its text alone, wherever it stands.
      keyed.emplace_back(TagKey{&tag->tagText, groupStart ? nullptr : itemPrefix, groupStart ? nullptr : resourcePrefix},
                         tag);
      if (groupStart && !inComboBox) itemPrefix = nullptr;
    }
    return keyed;
  };
  const auto sourceKeys = keysOf(source);
  const auto targetKeys = keysOf(target);
  const CTagLabelPiece* lastMatched = nullptr;
  const CTagLabelPiece* lastMatchedNotShortcut = nullptr;
  // Where both sides agree from the start, each source tag takes the target
  // tag in its place: every target tag before it is taken already. Only
  // what follows the first difference needs its keys held.
  std::size_t same = 0;
  for (; same < sourceKeys.size() && same < targetKeys.size() && sourceKeys[same].first == targetKeys[same].first;
       ++same) {
    // The last match is tracked here too, because a deletion after the common start is reported on
    // it.
    lastMatched = targetKeys[same].second;
    if (!markup::IsShortcutStartTag(*lastMatched)) lastMatchedNotShortcut = lastMatched;
  }
  // The rest of the target's tags by key, each key's in document order (a
  // chain through `next`); a source tag takes the first one not taken yet.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The first index still free and the end of the chain, where the next equal tag is hooked on.
  // Once the chain is used up, untaken is kNone.
  struct Chain {
    std::size_t untaken;
    std::size_t last;
  };
  std::unordered_map<TagKey, Chain, TagKeyHash> held;
  held.reserve(targetKeys.size() - same);
  std::vector<std::size_t> next(targetKeys.size(), kNone);
  for (std::size_t i = same; i < targetKeys.size(); ++i) {
    // For equal keys at 4, 7 and 9 the chain starts as 4, 4. Then next[4] becomes 7 and next[7]
    // becomes 9, which leaves untaken at 4 and last at 9.
    auto [chain, added] = held.try_emplace(targetKeys[i].first, Chain{i, i});
    if (!added) {
      next[chain->second.last] = i;
      chain->second.last = i;
    }
  }

  bool failed = false;
  // A replaced message names the resource of the anchor and stands on it.
  auto replaced = [&](const std::u16string& cut, const CTagLabelPiece& tag, bool deleted) -> std::u16string {
    if (!anchor) return {};
    if (markup::IsMenuStartTag(*anchor) && EqualsIgnoringCase(cut, u"<item>"))
      return FormatMessage(deleted ? kItemDeleted : kItemInserted, {anchor->tagText});
    if (markup::IsMenuStartTag(*anchor) && EqualsIgnoringCase(cut, u"<menu>"))
      return FormatMessage(deleted ? kMenuDeleted : kMenuInserted, {anchor->tagText});
    if (markup::IsDialogStartTag(*anchor)) {
      if (deleted && EqualsIgnoringCase(Name(tag), u"groupbox"))
        return FormatMessage(kGroupBoxDeleted, {cut, anchor->tagText});
      if (!deleted && EqualsIgnoringCase(cut, u"<groupbox>")) return FormatMessage(kGroupBoxInserted, {anchor->tagText});
    }
    return {};
  };
  for (std::size_t s = same; s < sourceKeys.size(); ++s) {
    const auto& [key, tag] = sourceKeys[s];
    auto found = held.find(key);
    if (found != held.end() && found->second.untaken != kNone) {
      lastMatched = targetKeys[found->second.untaken].second;
      // Takes this copy and moves on to the next, so a second equal source tag cannot pair with
      // the same target tag.
      found->second.untaken = next[found->second.untaken];
      if (!markup::IsShortcutStartTag(*lastMatched)) lastMatchedNotShortcut = lastMatched;
      continue;
    }
    const std::u16string cut = CutAtColon(tag->tagText);
    std::u16string text = FormatMessage(kTagDeleted, {cut});
    int findingLevel = level;
    bool fails = true;
    if (key.IsOnly(u"<separator/>")) {
      findingLevel = kError;
    } else if (IsShortcutTag(*tag)) {
      // A lost shortcut is a warning that does not fail the comparison, whatever level the caller
      // gave.
      text = kShortcutDeleted;
      findingLevel = kWarning;
      fails = false;
    }
    // A deleted tag has no place in the target, so the finding stands on the last tag matched
    // before it, passing over a shortcut start tag. If there is none yet, the anchor serves.
    const CTagLabelPiece* at = lastMatched && markup::IsShortcutStartTag(*lastMatched) ? lastMatchedNotShortcut
                                                                                         : lastMatched;
    if (!at) at = anchor;
    if (std::u16string other = replaced(cut, *tag, true); !other.empty()) {
      text = std::move(other);
      at = anchor;
    }
    // With no anchor and an empty target there is no element to report on, but the comparison
    // still fails.
    if (at) reporter_.Report(text, findingLevel, kNumberDeleted, *at);
    failed = failed || fails;
  }
  // What no source tag took is inserted: key by key in ascending byte order.
  std::vector<std::pair<std::string, std::size_t>> left;
  // The map's own order is unspecified; sorting the spelt keys gives the same order of findings on
  // each run.
  for (const auto& [key, chain] : held)
    if (chain.untaken != kNone) left.emplace_back(key.Spelt(), chain.untaken);
  std::sort(left.begin(), left.end());
  for (const auto& [key, untaken] : left) {
    // One finding for each copy left over: three in the target against one in the source give two.
    for (std::size_t i = untaken; i != kNone; i = next[i]) {
      const CTagLabelPiece* tag = targetKeys[i].second;
      const std::u16string cut = CutAtColon(tag->tagText);
      std::u16string text = FormatMessage(kTagInserted, {cut});
      int findingLevel = level;
      bool fails = true;
      const CTagLabelPiece* at = tag;
      if (markup::GetTagName(*tag) == "separator") {
        findingLevel = kError;
      } else if (IsShortcutTag(*tag)) {
        text = kShortcutInserted;
        findingLevel = kWarning;
        fails = false;
      }
      if (std::u16string other = replaced(cut, *tag, false); !other.empty()) {
        text = std::move(other);
        // Cannot be null here, because replaced gives a text only when there is an anchor.
        at = anchor;
      }
      reporter_.Report(text, findingLevel, kNumberInserted, *at);
      failed = failed || fails;
    }
  }
  return failed;
}

// Walks both lists in step and returns whether something was reported. Shortcut tags on one side
// are stepped over, so adding or dropping one does not count as a change of order.
bool CTagChecker::CheckOrder(const TagList& expected, const TagList& actual, int level) {
  bool sent = false;
  std::size_t e = 0, a = 0;
  while (e < expected.size() && a < actual.size()) {
    const CTagLabelPiece& want = *expected[e];
    const CTagLabelPiece& got = *actual[a];
    if (want.tagText == got.tagText) {
      ++e, ++a;
      continue;
    }
    const bool wantShortcut = IsShortcutTag(want), gotShortcut = IsShortcutTag(got);
    if (!wantShortcut && !gotShortcut) {
      reporter_.Report(FormatMessage(kOrderChanged, {want.tagText}), level, kNumberOrder, got);
      sent = true;
      // Both sides move on after a difference. For A, B, C against B, A, C the first two places
      // are reported and C matches again.
      ++e, ++a;
      continue;
    }
    // At least one of the two is a shortcut tag here, so the loop advances on every pass.
    if (wantShortcut) ++e;
    if (gotShortcut) ++a;
  }
  // Tags left over in the longer list are not reported here; Compare finds missing and extra tags.
  return sent;
}

}  // namespace verifier
