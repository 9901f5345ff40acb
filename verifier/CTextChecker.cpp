/*
 * Walks flat lists of pieces once per check, carrying little state, and reports what it finds
 * through the shared reporter. CheckTexts cuts the target into resource groups and hands each to
 * ExamineGroup, which measures the labels and then looks for repeated hotkeys, shortcuts and start
 * tags within the scope that fits the group. CompareInlineTags and CheckComboBoxes stand apart and
 * walk whole lists themselves. CompareInlineTags pairs labels by their place alone, so it needs
 * two lists whose start and end tags already agree. Hotkey, shortcut and combo-box findings never
 * make a check fail; they are only reported.
 */
#include "verifier/CTextChecker.h"

#include <cwctype>
#include <set>
#include <string>
#include <unordered_map>

#include "labels/TagTests.h"
#include "platform/CodePages.h"

namespace verifier {

using markup::CLabelPiece;
using markup::CTagLabelPiece;
using markup::CTextLabelPiece;

namespace {

constexpr char16_t kTextEmpty[] = u"The text content is empty.";
// Measure replaces the two characters of %d with the limit itself, so the placeholder has to stay
// in the text exactly once and in this form.
constexpr char kTextTooLong[] = "The text length is longer than the allowed %d characters ";
constexpr char16_t kDuplicateTag[] = u"The tag '%s' is a duplicate tag.";
constexpr char16_t kHotkeyDuplicated[] = u"The hotkey '%s' has been duplicated.";
constexpr char16_t kHotkeyWithoutText[] = u"Some Text has to follow the hotkey '%s' placeholder.";
constexpr char16_t kShortcutDuplicated[] = u"The shortcut '%s' has been duplicated.";
constexpr char16_t kComboBoxPartlyTranslated[] =
    u"All Text Item in the combo box control \t\t\t\t\t\t\t\t\t\t\t\thave not been translated. "
    u"\t\t\t\t\t\t\t\t\t\t\t\t\n\n Please translate all the text item and then try again.";

constexpr int kNumberText = 95;
constexpr int kNumberDuplicate = 91;
constexpr int kNumberHotkeyDuplicated = 8;
constexpr int kNumberHotkeyWithoutText = 9;
constexpr int kNumberShortcutDuplicated = 10;
constexpr int kNumberComboBox = 96;

// Text length limits, in characters, by what the label is.
constexpr std::size_t kVersionFieldLimit = 300;
constexpr std::size_t kControlTextLimit = 256;
constexpr std::size_t kComboBoxItemLimit = 32767;
constexpr std::size_t kMenuItemLimit = 256;
constexpr std::size_t kStringLimit = 4096;

// The three tests split tags by both flags together. A tag with both flags set is none of the
// three kinds: it is not counted as a character of a label, yet CompareInlineTags takes it as a
// boundary.
bool IsStart(const CTagLabelPiece& tag) {
  return tag.IsStart() && !tag.IsEnd();
}
bool IsEnd(const CTagLabelPiece& tag) {
  return tag.IsEnd() && !tag.IsStart();
}
bool IsStandalone(const CTagLabelPiece& tag) {
  return !tag.IsStart() && !tag.IsEnd();
}
bool IsOneDialogStart(const CTagLabelPiece& tag) {
  return markup::IsDialogStartTag(tag) && !markup::IsDialogsStartTag(tag);
}
bool IsOneDialogEnd(const CTagLabelPiece& tag) {
  return markup::IsDialogEndTag(tag) && !markup::IsDialogsEndTag(tag);
}
bool IsSpecialCharacter(const CTagLabelPiece& tag) {
  const std::u16string& t = tag.tagText;
  return t == u"\\n" || t == u"\\r" || t == u"\\b" || t == u"\\f" || t == u"&" || t == u"+" || t == u",";
}

// Works on one UTF-16 unit, and towupper follows the C library's current locale, so which letters
// count as equal hotkeys depends on that locale.
char16_t UpperCase(char16_t c) {
  return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

}  // namespace

// Gathers pieces from a group's start tag up to its end tag, the start of another group or the end
// of the list, whichever comes first. A further start tag of the same group is gathered like any
// other piece, and what stands outside the groups is dropped unexamined.
bool CTextChecker::CheckTexts(const markup::LabelPieceList& target) {
  bool failed = false;
  int current = markup::kNoGroup;
  Pieces gathered;
  auto close = [&] {
    // ExamineGroup stands left of the || so that it still runs after an earlier group failed; the
    // other way round the later groups would go unreported.
    if (!gathered.empty() && current != markup::kNoGroup) failed = ExamineGroup(current, gathered) || failed;
    gathered.clear();
  };
  for (const auto& piece : target) {
    const CTagLabelPiece* tag = markup::AsTag(piece);
    if (tag && markup::IsGroupStartTag(*tag) && markup::GetGroupOfStartTag(*tag) != current) {
      close();
      current = markup::GetGroupOfStartTag(*tag);
      gathered.push_back(tag);
      continue;
    }
    if (tag && markup::IsGroupEndTag(*tag) && markup::GetGroupOfEndTag(*tag) == current) {
      close();
      current = markup::kNoGroup;
      continue;
    }
    gathered.push_back(piece.get());
  }
  close();
  return failed;
}

// Labels are measured first in each group, then repeats are sought. Only the label and
// duplicate-tag checks decide the result.
bool CTextChecker::ExamineGroup(int group, const Pieces& pieces) {
  bool failed = ExamineLabels(pieces, group);
  TagList resourceTags;
  if (group == markup::kDialogsGroup) {
    // Each dialog's hotkeys and shortcuts, its combo-box items left out.
    Pieces dialog;
    bool inDialog = false, inItem = false;
    for (const CLabelPiece* piece : pieces) {
      const CTagLabelPiece* tag = markup::AsTag(piece);
      if (tag && IsOneDialogStart(*tag)) {
        inDialog = true;
        dialog.clear();
        resourceTags.push_back(tag);
        continue;
      }
      if (tag && IsOneDialogEnd(*tag)) {
        CheckHotkeys(dialog);
        CheckShortcuts(dialog);
        inDialog = false;
        continue;
      }
      if (!inDialog) continue;
      // The flag is set before the push and cleared after it, so an item's start tag, its content
      // and its end tag all stay out of the hotkey and shortcut checks.
      if (tag && markup::IsItemStartTag(*tag)) inItem = true;
      if (!inItem) dialog.push_back(piece);
      if (tag && markup::IsItemEndTag(*tag)) inItem = false;
    }
    return CheckDuplicates(resourceTags) || failed;
  }
  if (group == markup::kMenusGroup) {
    // Shortcuts and ids by menu resource; hotkeys by popup level.
    Pieces menu;
    std::vector<Pieces> levels;
    // Closes one menu resource: repeats are judged among its own pieces, so two menus may use the
    // same shortcut. It runs at the next menu start tag with an id, and once more after the loop
    // for the last menu, which no later tag closes.
    auto endMenu = [&] {
      CheckShortcuts(menu);
      TagList tags;
      for (const CLabelPiece* piece : menu)
        if (const CTagLabelPiece* tag = markup::AsTag(piece); tag && IsStart(*tag)) tags.push_back(tag);
      failed = CheckDuplicates(tags) || failed;
      menu.clear();
    };
    for (const CLabelPiece* piece : pieces) {
      const CTagLabelPiece* tag = markup::AsTag(piece);
      if (tag && markup::IsMenuStartTag(*tag) && !markup::IsMenusStartTag(*tag)) {
        if (HasIdAttribute(*tag)) endMenu();
        // Each menu start tag opens a level, and pieces go to the innermost one only. A hotkey in
        // a popup therefore never clashes with one in the menu around it.
        levels.emplace_back();
      } else if (tag && markup::IsMenuEndTag(*tag) && !markup::IsMenusEndTag(*tag) && !levels.empty()) {
        CheckHotkeys(levels.back());
        levels.pop_back();
      } else if (!levels.empty()) {
        levels.back().push_back(piece);
      }
      menu.push_back(piece);
    }
    endMenu();
    return failed;
  }
  for (const CLabelPiece* piece : pieces)
    if (const CTagLabelPiece* tag = markup::AsTag(piece); tag && IsStart(*tag)) resourceTags.push_back(tag);
  return CheckDuplicates(resourceTags) || failed;
}

// Remembers the latest start tag that can hold a label and collects what follows until an end tag
// with a limit arrives. In the string table and version groups an inner start tag replaces the
// outer one, and after a measurement `start` is null, so the outer end tags that follow measure
// nothing. Groups without a case get no limit and are never measured.
bool CTextChecker::ExamineLabels(const Pieces& pieces, int group) {
  bool failed = false;
  const CTagLabelPiece* start = nullptr;
  Pieces label;
  const int emptyLevel = group == markup::kMenusGroup ? kWarning : kError;
  for (const CLabelPiece* piece : pieces) {
    const CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag || IsStandalone(*tag)) {
      if (start) label.push_back(piece);
      continue;
    }
    std::size_t limit = 0;
    bool begins = false;
    switch (group) {
      case markup::kStringTableGroup:
      case markup::kVersionInfoGroup:
        begins = IsStart(*tag);
        if (IsEnd(*tag)) limit = group == markup::kStringTableGroup ? kStringLimit : kVersionFieldLimit;
        break;
      case markup::kDialogsGroup:
        begins = markup::IsControlStartTag(*tag);
        if (markup::IsControlEndTag(*tag))
          limit = markup::IsItemEndTag(*tag) ? kComboBoxItemLimit : kControlTextLimit;
        break;
      case markup::kMenusGroup:
        begins = markup::IsItemStartTag(*tag);
        if (markup::IsItemEndTag(*tag)) limit = kMenuItemLimit;
        break;
      default: break;
    }
    if (limit != 0 && start) {
      failed = Measure(*start, label, limit, emptyLevel) || failed;
      start = nullptr;
    }
    if (begins) {
      start = tag;
      label.clear();
    } else if (start && group == markup::kMenusGroup) {
      // A menu item's label runs on over its shortcut up to its end tag.
      label.push_back(piece);
    }
  }
  return failed;
}

// Counts each text piece by its UTF-16 units and each standalone tag as one. With a limit of 256,
// a text of 254 units and two standalone tags just passes; one more tag makes 257 and fails. An
// emptied label returns true even when its level is only a warning, as in menus.
bool CTextChecker::Measure(const CTagLabelPiece& start, const Pieces& label, std::size_t limit, int emptyLevel) {
  std::size_t length = 0;
  bool translated = false;
  const CLabelPiece* firstText = nullptr;
  const CLabelPiece* lastText = nullptr;
  for (const CLabelPiece* piece : label) {
    if (const CTextLabelPiece* text = markup::AsText(piece)) {
      length += text->text.size();
      translated = translated || text->segmentText != 0;
      if (!firstText) firstText = piece;
      lastText = piece;
    } else if (const CTagLabelPiece* tag = markup::AsTag(piece); tag && IsStandalone(*tag)) {
      ++length;
    }
  }
  // A label without any piece, or whose untranslated text is empty, was
  // empty in the binary already (a button without a title, an empty list
  // entry); only a label that holds a translation can be emptied.
  if (length == 0 && translated) {
    reporter_.Report(kTextEmpty, emptyLevel, kNumberText, start);
    return true;
  }
  if (length > limit) {
    std::string text = kTextTooLong;
    text.replace(text.find("%d"), 2, std::to_string(limit));
    // The finding spans from the start of the first text to the end of the last one. A label made
    // of tags alone has no text to point at and keeps the start tag's position.
    PiecePosition at = start.position;
    if (firstText) at = {firstText->position[0], firstText->position[1], lastText->position[2], lastText->position[3]};
    reporter_.Report(platform::CodePages::FromAnsi(text), kError, kNumberText, at);
    return true;
  }
  return false;
}

// Looks at the piece right after each & outside a shortcut: its first character, in upper case, is
// the hotkey. With "file" and "Find" both give F, and the second & gets the finding. A tag, an
// empty text or nothing after the & counts as a hotkey without text.
void CTextChecker::CheckHotkeys(const Pieces& pieces) {
  std::set<char16_t> hotkeys;
  bool inShortcut = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const CTagLabelPiece* tag = markup::AsTag(pieces[i]);
    if (!tag) continue;
    if (markup::IsShortcutStartTag(*tag)) inShortcut = true;
    if (markup::IsShortcutEndTag(*tag)) inShortcut = false;
    if (inShortcut || tag->name != u"&") continue;
    const CTextLabelPiece* next = i + 1 < pieces.size() ? markup::AsText(pieces[i + 1]) : nullptr;
    if (!next || next->text.empty()) {
      reporter_.Report(FormatMessage(kHotkeyWithoutText, {tag->name}), kWarning, kNumberHotkeyWithoutText, *tag);
      continue;
    }
    const char16_t hotkey = UpperCase(next->text.front());
    if (!hotkeys.insert(hotkey).second)
      reporter_.Report(FormatMessage(kHotkeyDuplicated, {std::u16string(1, hotkey)}), kWarning,
                       kNumberHotkeyDuplicated, *tag);
  }
}

// Joins texts and standalone tags between the shortcut tags into one string, and a comma tag ends
// one alternative. The pieces Ctrl, +, O, comma, F3 give "Ctrl+O" and "F3", each compared on its
// own and with its case kept. A comma inside a text piece does not split.
void CTextChecker::CheckShortcuts(const Pieces& pieces) {
  std::set<std::u16string> seen;
  const CTagLabelPiece* start = nullptr;
  std::u16string shortcut;
  auto finish = [&] {
    if (!shortcut.empty() && !seen.insert(shortcut).second)
      reporter_.Report(FormatMessage(kShortcutDuplicated, {shortcut}), kWarning, kNumberShortcutDuplicated, *start);
    shortcut.clear();
  };
  for (const CLabelPiece* piece : pieces) {
    const CTagLabelPiece* tag = markup::AsTag(piece);
    if (tag && markup::IsShortcutStartTag(*tag)) {
      start = tag;
      shortcut.clear();
      continue;
    }
    if (!start) continue;
    if (tag && markup::IsShortcutEndTag(*tag)) {
      // Must come before `start` is cleared, because finish reports on the shortcut's start tag.
      finish();
      start = nullptr;
    } else if (tag && IsStandalone(*tag) && tag->tagText == u",") {
      finish();
    } else if (const CTextLabelPiece* text = markup::AsText(piece)) {
      shortcut += text->text;
    } else if (tag && IsStandalone(*tag)) {
      shortcut += tag->tagText;
    }
  }
}

// The count is read before it is raised: with one occurrence allowed, the first tag compares 0
// with 1 and passes, the second compares 1 with 1 and is reported. Tags without an id may repeat
// freely.
bool CTextChecker::CheckDuplicates(const TagList& tags) {
  bool failed = false;
  std::unordered_map<std::u16string_view, std::size_t> seen;
  for (const CTagLabelPiece* tag : tags) {
    if (!HasIdAttribute(*tag)) continue;
    if (seen[tag->tagText]++ >= AllowedOccurrences(sourceCounts_, tag->tagText)) {
      reporter_.Report(FormatMessage(kDuplicateTag, {tag->tagText}), kError, kNumberDuplicate, *tag);
      failed = true;
    }
  }
  return failed;
}

// A label here is the stretch between two boundary tags, shortcut tags not counting as such. At
// each source boundary the target is read on to its next one, and the standalone tags gathered on
// both sides are compared. One boundary too many on either side would pair every later label with
// the wrong partner.
bool CTextChecker::CompareInlineTags(const markup::LabelPieceList& source, const markup::LabelPieceList& target) {
  bool failed = false;
  auto isBoundary = [](const CTagLabelPiece& tag) {
    return !IsStandalone(tag) && !markup::IsShortcutStartTag(tag) && !markup::IsShortcutEndTag(tag);
  };
  std::size_t targetAt = 0;
  const CTagLabelPiece* anchor = target.empty() ? nullptr : markup::AsTag(target.front());
  TagList sourceLabel, targetLabel;
  for (const auto& piece : source) {
    const CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag) continue;
    if (IsStandalone(*tag)) {
      sourceLabel.push_back(tag);
      continue;
    }
    if (!isBoundary(*tag)) continue;
    const CTagLabelPiece* stoppedAt = nullptr;
    while (targetAt < target.size()) {
      const CTagLabelPiece* other = markup::AsTag(target[targetAt++]);
      if (!other) continue;
      if (IsStandalone(*other)) {
        targetLabel.push_back(other);
      } else if (isBoundary(*other)) {
        stoppedAt = other;
        break;
      }
    }
    if (!sourceLabel.empty() || !targetLabel.empty())
      failed = CompareLabel(sourceLabel, targetLabel, anchor) || failed;
    // Moves on only after the comparison, so a finding sits on the target boundary in front of its
    // label, not on the one behind it.
    if (stoppedAt) anchor = stoppedAt;
    sourceLabel.clear();
    targetLabel.clear();
  }
  return failed;
}

// Sorts the tags into three kinds, a structural tag first of all, and compares each kind apart.
// Lost or gained tags are errors, but only warnings for special characters, which never fail the
// label. A changed order fails it for structural tags alone and is a mere notice for the others.
// Order is checked only where the same tags are present.
bool CTextChecker::CompareLabel(const TagList& source, const TagList& target, const CTagLabelPiece* anchor) {
  enum { kOther, kNumbered, kSpecial };
  TagList sourceBy[3], targetBy[3];
  auto split = [](const TagList& label, TagList (&by)[3]) {
    for (const CTagLabelPiece* tag : label)
      by[markup::IsStructuralPiece(*tag) ? kOther : IsSpecialCharacter(*tag) ? kSpecial : kNumbered].push_back(tag);
  };
  split(source, sourceBy);
  split(target, targetBy);
  bool failed = tags_.Compare(sourceBy[kOther], targetBy[kOther], anchor, kError);
  if (!failed) failed = tags_.CheckOrder(sourceBy[kOther], targetBy[kOther], kError);
  const bool numberedFailed = tags_.Compare(sourceBy[kNumbered], targetBy[kNumbered], anchor, kError);
  if (!numberedFailed) tags_.CheckOrder(sourceBy[kNumbered], targetBy[kNumbered], kNotice);
  if (!tags_.Compare(sourceBy[kSpecial], targetBy[kSpecial], anchor, kWarning))
    tags_.CheckOrder(sourceBy[kSpecial], targetBy[kSpecial], kNotice);
  return failed || numberedFailed;
}

// Skips everything before the first <dialogs> tag, matched without regard to ASCII case, and then
// scans to the end of the list. With three items that have text, two translated and one not, the
// box gets a notice; three of one sort give none.
void CTextChecker::CheckComboBoxes(const markup::LabelPieceList& target) {
  bool inDialogs = false;
  const CTagLabelPiece* comboBox = nullptr;
  bool inItem = false, itemHasText = false, itemTranslated = false;
  bool anyTranslated = false, anyUntranslated = false;
  for (const auto& piece : target) {
    const CTagLabelPiece* tag = markup::AsTag(piece);
    if (tag && !inDialogs) {
      std::u16string lower = tag->tagText;
      for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
      inDialogs = lower == u"<dialogs>";
      continue;
    }
    if (!inDialogs) continue;
    if (tag && IsStart(*tag) && markup::ContainsText(tag->name, u"combobox")) {
      comboBox = tag;
      anyTranslated = anyUntranslated = false;
      continue;
    }
    if (!comboBox) continue;
    if (tag && IsEnd(*tag) && markup::ContainsText(tag->tagText, u"combobox")) {
      if (anyTranslated && anyUntranslated)
        reporter_.Report(kComboBoxPartlyTranslated, kNotice, kNumberComboBox, *comboBox);
      comboBox = nullptr;
    } else if (tag && markup::IsItemStartTag(*tag)) {
      inItem = true;
      itemHasText = itemTranslated = false;
    } else if (tag && markup::IsItemEndTag(*tag) && inItem) {
      inItem = false;
      // An item without any text piece counts as neither, so blank entries cannot make a box look
      // partly translated.
      if (itemHasText) (itemTranslated ? anyTranslated : anyUntranslated) = true;
    } else if (const CTextLabelPiece* text = markup::AsText(piece); text && inItem) {
      itemHasText = true;
      itemTranslated = itemTranslated || text->segmentText != 0;
    }
  }
}

}  // namespace verifier
