// The menu model's part in the visitor and group protocol, and the way back:
// the translated markup of one menu is taken apart into records
// (LoadFromMarkup), paired with the records read again from the source
// binary (CopyTranslation), prepared so that joining them gives the binary
// label texts, and checked for hotkey and shortcut problems.
#include "model/menus/CMenuResource.h"

#include <initializer_list>
#include <string_view>

#include "frame/Trace.h"
#include "labels/LabelEscapes.h"
#include "labels/TagTests.h"
#include "model/CConversionState.h"
#include "model/CResourceVisitor.h"
#include "platform/CodePages.h"
#include "platform/ResourceId.h"

namespace model {

namespace {

using markup::CTagLabelPiece;
using markup::CTextLabelPiece;
using markup::LabelPieceList;

constexpr std::u16string_view kTrailingHotkeyMessage =
    u"Alert: Invalid hotkey character at the end of text(%s resource id = %s\n%s\n";
constexpr std::u16string_view kDuplicateHotkeyMessage =
    u"Alert: Hotkey '%c' character has been duplicated(%s resource id = %s\n%s\n";
constexpr std::u16string_view kDuplicateShortcutMessage =
    u"Alert: Shortcut key '%s' string has been duplicated(%s resource id = %s\n%s\n";
constexpr std::u16string_view kResourceKindName = u"menu";

// Fills the "%s" and "%c" fields of a message in turn.
std::u16string FormatMessage(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  std::u16string result;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u's' || format[i + 1] == u'c') &&
        arg != args.end()) {
      result += *arg++;
      ++i;
    } else {
      result += format[i];
    }
  }
  return result;
}

std::u16string Wide(const std::string& narrow) {
  return platform::CodePages::FromAnsi(narrow);
}

// The tags at which one menu's markup ends: the group end tag, or the start
// tag of the next menu.
bool EndsMenuMarkup(const CTagLabelPiece& tag) {
  return markup::IsEndTagContaining(tag, u"menus") || markup::IsStartTagContaining(tag, u"menu id");
}

// After an entry or a separator, the pop-up's "<menu>" or the level's
// "</menu>" belongs to the same record, as the reader made them.
void TakeFollowingMenuTag(CMenuItem& record, const LabelPieceList& pieces, std::size_t& at) {
  if (at >= pieces.size()) return;
  const CTagLabelPiece* tag = markup::AsTag(pieces[at]);
  if (tag && (markup::IsEndTagContaining(*tag, u"</menu>") || markup::IsStartTagContaining(*tag, u"<menu>")))
    record.pieces.push_back(pieces[at++]);
}

// "control 'item'", with " id = '...'" when the entry has an id attribute.
std::u16string EntryDescription(const std::u16string& entryId) {
  std::u16string description = u"control 'item'";
  if (!entryId.empty()) description += u" id = '" + entryId + u"'";
  return description;
}

// Adds an entry's description to the entries already under `key`.
template <typename Key>
void RecordUse(std::map<Key, std::u16string>& table, const Key& key, const std::u16string& description) {
  auto [slot, added] = table.try_emplace(key, description);
  if (!added) slot->second += u"," + description;
}

// One run of CopyTranslation: walks the model's records depth first and
// hands each the next record of the translated menu.
class TranslationPass {
 public:
  TranslationPass(CMenuResource& menu, const std::vector<CMenuItem>& translated, bool writeMode)
      : menu_(menu), translated_(translated), writeMode_(writeMode) {}

  void Run() {
    VisitLevel(menu_.records);
    ReportShortcuts();
    if (next_ != translated_.size())
      frame::TraceF("menu %s: the translation has %zu records, the source %zu; the rest keep the source text\n",
                    menu_.identifierText.c_str(), translated_.size(), next_);
  }

 private:
  // Hotkey characters of one menu level (upper case) and the entries using them.
  using HotkeyTable = std::map<char16_t, std::u16string>;

  void VisitLevel(std::vector<CMenuItem>& level) {
    HotkeyTable hotkeys;
    for (CMenuItem& record : level) {
      TakeTranslation(record, hotkeys);
      if (!record.children.empty()) VisitLevel(record.children);
    }
    ReportHotkeys(hotkeys);
  }

  void TakeTranslation(CMenuItem& record, HotkeyTable& hotkeys) {
    // Markup that lost records is refused by the tag check before this runs;
    // should it get here, the records without a partner keep their pieces.
    if (next_ >= translated_.size()) {
      ++next_;
      return;
    }
    LabelPieceList pieces = translated_[next_++].pieces;
    if (writeMode_) DropExtraHotkeyMarkers(pieces);
    PrepareForJoin(pieces);
    CheckHotkeys(pieces, hotkeys);
    CollectShortcuts(pieces);
    record.pieces = std::move(pieces);
  }

  // A label has one hotkey: from the second marker on they are removed.
  // Markers in the shortcut are not the label's.
  static void DropExtraHotkeyMarkers(LabelPieceList& pieces) {
    bool inLabel = false;
    int markers = 0;
    for (auto it = pieces.begin(); it != pieces.end();) {
      const CTagLabelPiece* tag = markup::AsTag(*it);
      if (tag && markup::IsStartTagContaining(*tag, u"item")) {
        inLabel = true;
        markers = 0;
      } else if (tag &&
                 (markup::IsEndTagContaining(*tag, u"</item>") || markup::IsStartTagContaining(*tag, u"<shortcut>"))) {
        inLabel = false;
        markers = 0;
      } else if (tag && tag->IsInline() && tag->tagText == u"&" && inLabel && ++markers >= 2) {
        it = pieces.erase(it);
        continue;
      }
      ++it;
    }
  }

  // Undoes what splitting the label did: a literal ampersand is doubled
  // again (outside the shortcut, which has no hotkey) and the escape tags
  // become control characters. New pieces are made for the changed ones,
  // so pieces shared with another list stay as they were and a second pass
  // does not double twice.
  static void PrepareForJoin(LabelPieceList& pieces) {
    bool shortcut = false;
    for (markup::LabelPiecePtr& piece : pieces) {
      if (const CTextLabelPiece* text = markup::AsText(piece)) {
        if (shortcut || !markup::ContainsText(text->text, u"&")) continue;
        std::u16string doubled = text->text;
        markup::DoubleEvery(doubled, u'&');
        auto prepared = std::make_shared<CTextLabelPiece>(std::move(doubled));
        prepared->segmentText = text->segmentText;
        piece = prepared;
      } else if (const CTagLabelPiece* tag = markup::AsTag(piece); tag && !tag->IsInline()) {
        if (markup::IsShortcutStartTag(*tag)) shortcut = true;
        if (markup::IsShortcutEndTag(*tag) || markup::IsEndTagContaining(*tag, u"</item>")) shortcut = false;
      } else if (tag) {
        std::u16string unescaped = markup::UnescapeControlChars(tag->tagText);
        if (unescaped == tag->tagText) continue;
        std::u16string name = tag->name == tag->tagText ? unescaped : markup::UnescapeControlChars(tag->name);
        piece =
            std::make_shared<CTagLabelPiece>(std::move(unescaped), std::move(name), tag->IsStart(), tag->IsEnd(), true);
      }
    }
  }

  void CheckHotkeys(const LabelPieceList& pieces, HotkeyTable& hotkeys) {
    bool marker = false, done = false, shortcut = false;
    std::u16string entryId;
    for (const markup::LabelPiecePtr& piece : pieces) {
      if (const CTextLabelPiece* text = markup::AsText(piece)) {
        if (marker && !done) {
          if (!text->text.empty())
            RecordUse(hotkeys, platform::ResourceId::UpperCase(text->text.front()), EntryDescription(entryId));
          marker = false;
        }
        continue;
      }
      const CTagLabelPiece* tag = markup::AsTag(piece);
      if (!tag) continue;
      if (tag->IsInline() && markup::ContainsText(tag->tagText, u"&")) {
        marker = true;
      } else if (markup::IsEndTagContaining(*tag, u"item")) {
        if (marker && !shortcut) ReportTrailingHotkey(entryId);
      } else if (markup::IsStartTagContaining(*tag, u"menu id")) {
        menu_.menuIdText = Wide(markup::GetIdAttribute(*tag));
      } else if (markup::IsStartTagContaining(*tag, u"item")) {
        entryId = Wide(markup::GetIdAttribute(*tag));
        done = false;
      } else if (markup::IsStartTagContaining(*tag, u"shortcut")) {
        if (marker) ReportTrailingHotkey(entryId);
        shortcut = true;
        done = true;
      }
    }
  }

  // The shortcut texts of one entry: its key names with their "+" joined,
  // a "," between two shortcuts.
  void CollectShortcuts(const LabelPieceList& pieces) {
    bool shortcut = false, separator = false;
    std::u16string accumulated, entryId;
    auto record = [&] {
      // An empty text is no shortcut (a "," the translator put first).
      if (!accumulated.empty()) RecordUse(menu_.shortcutTable, accumulated, EntryDescription(entryId));
      accumulated.clear();
    };
    for (const markup::LabelPiecePtr& piece : pieces) {
      if (const CTextLabelPiece* text = markup::AsText(piece)) {
        if (!shortcut) continue;
        if (separator) {
          record();
          separator = false;
        }
        accumulated += text->text;
        continue;
      }
      const CTagLabelPiece* tag = markup::AsTag(piece);
      if (!tag) continue;
      if (tag->IsInline()) {
        if (markup::ContainsText(tag->tagText, u","))
          separator = true;
        else if (shortcut)
          accumulated += tag->tagText;
      } else if (markup::IsStartTagContaining(*tag, u"item")) {
        entryId = Wide(markup::GetIdAttribute(*tag));
        shortcut = false;
      } else if (markup::IsStartTagContaining(*tag, u"shortcut")) {
        shortcut = true;
      }
    }
    record();
  }

  void ReportTrailingHotkey(const std::u16string& entryId) {
    CConversionState::Instance().AddMessage(FormatMessage(
        kTrailingHotkeyMessage, {kResourceKindName, menu_.menuIdText, EntryDescription(entryId) + u")."}));
  }

  void ReportHotkeys(const HotkeyTable& hotkeys) {
    for (const auto& [key, descriptions] : hotkeys) {
      const std::u16string users = descriptions + u").";
      if (!markup::ContainsText(users, u",")) continue;
      CConversionState::Instance().AddMessage(FormatMessage(
          kDuplicateHotkeyMessage, {std::u16string_view(&key, 1), kResourceKindName, menu_.menuIdText, users}));
    }
  }

  void ReportShortcuts() {
    for (const auto& [key, descriptions] : menu_.shortcutTable) {
      const std::u16string users = descriptions + u").";
      if (!markup::ContainsText(users, u",")) continue;
      CConversionState::Instance().AddMessage(
          FormatMessage(kDuplicateShortcutMessage, {key, kResourceKindName, menu_.menuIdText, users}));
    }
  }

  CMenuResource& menu_;
  const std::vector<CMenuItem>& translated_;
  const bool writeMode_;
  std::size_t next_ = 0;
};

}  // namespace

int CMenuResource::Accept(CResourceVisitor& visitor) {
  visitor.VisitMenu(*this);
  return 0;
}

std::shared_ptr<markup::CTagLabelPiece> CMenuResource::GroupStartTag() const {
  return markup::MakeStartTag("<menus>", "menus");
}

std::shared_ptr<markup::CTagLabelPiece> CMenuResource::GroupEndTag() const {
  return markup::MakeEndTag("</menus>", "menus");
}

void CMenuResource::LoadFromMarkup(markup::LabelPieceList& pieces) {
  records.clear();
  // The menus group start tag stays in the list: the next menu starts there too.
  std::size_t begin = 0;
  bool grouped = false;
  for (; begin < pieces.size() && !grouped; ++begin) {
    const CTagLabelPiece* tag = markup::AsTag(pieces[begin]);
    grouped = tag && markup::IsStartTagContaining(*tag, u"menus");
  }
  if (!grouped) {
    frame::TraceF("menu %s: no menus group in the translated markup\n", identifierText.c_str());
    return;
  }

  std::size_t at = begin;
  if (at < pieces.size()) {
    const CTagLabelPiece* tag = markup::AsTag(pieces[at]);
    if (tag && markup::IsStartTagContaining(*tag, u"menu id")) {
      CMenuItem opening;
      opening.pieces.push_back(pieces[at++]);
      records.push_back(std::move(opening));
    }
  }

  while (at < pieces.size()) {
    const CTagLabelPiece* tag = markup::AsTag(pieces[at]);
    if (tag && EndsMenuMarkup(*tag)) break;
    CMenuItem record;
    if (tag && markup::IsStartTagContaining(*tag, u"item")) {
      // The entry's pieces up to its "</item>"; a damaged entry without one
      // ends where the menu's markup ends, so it cannot swallow the next menu.
      while (at < pieces.size()) {
        const CTagLabelPiece* piece = markup::AsTag(pieces[at]);
        if (!record.pieces.empty() && piece && EndsMenuMarkup(*piece)) break;
        record.pieces.push_back(pieces[at++]);
        if (piece && markup::IsEndTagContaining(*piece, u"</item>")) break;
      }
      TakeFollowingMenuTag(record, pieces, at);
    } else if (tag && !tag->IsStart() && !tag->IsEnd()) {
      record.pieces.push_back(pieces[at++]);  // "<separator/>"
      TakeFollowingMenuTag(record, pieces, at);
    } else {
      record.pieces.push_back(pieces[at++]);  // the "</menu>" that closes a pop-up
    }
    records.push_back(std::move(record));
  }
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(begin), pieces.begin() + static_cast<std::ptrdiff_t>(at));
}

void CMenuResource::CopyTranslation(CResource& translated) {
  auto* fresh = dynamic_cast<CMenuResource*>(&translated);
  if (fresh == nullptr) {
    frame::TraceF("menu %s: the translation is not a menu\n", identifierText.c_str());
    return;
  }
  // The table serves one run; a second run must not find the first's uses.
  shortcutTable.clear();
  TranslationPass(*this, fresh->records, CConversionState::Instance().IsWriteMode()).Run();
}

}  // namespace model
