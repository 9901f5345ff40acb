// Forward conversion of one dialog: reads its template, orders its controls
// by group box and template position, and turns the dialog title and the
// control texts into label pieces (binary → model → markup pieces).
#include "model/dialogs/CDialogItem.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <stdexcept>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "labels/LabelEscapes.h"
#include "model/dialogs/CDialogTemplateReader.h"
#include "model/dialogs/DialogControlKinds.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "platform/ByteCursor.h"

namespace model {

namespace {

constexpr const char* kTraceSkippedEmpty = "-----Dialog id = %s has been skipped-----\n";
constexpr const char* kTraceSkippedNothing =
    "!!!!!Dialog id = %s has been skipped, there is no translatable contents.!!!!!\n";

constexpr std::u16string_view kGroupDialog = u"dialog";
constexpr std::u16string_view kGroupGroupBox = u"groupbox";
constexpr std::string_view kNoPrefixStyleNarrow = "\"SS_NOPREFIX";
constexpr std::u16string_view kNoPrefixStyle = u"\"SS_NOPREFIX";
// A literal percent sign of a format: an inline tag, so that it comes back
// doubled while a lone "%" comes back alone.
constexpr std::u16string_view kDoubledPercent = u"%%";

[[noreturn]] void FailParse(const std::string& where) {
  frame::Trace(where + "\n");
  throw frame::CParserException(frame::kCorruptedDocumentMessage);
}

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::u16string_view CutLabel(const std::u16string& text) {
  return std::u16string_view(text).substr(0, CDialogItem::kMaxLabelLength);
}

// Widened unit by unit in place: appending the narrow range itself would
// make a wide copy of it first.
void AppendAscii(std::u16string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[at + i] = static_cast<char16_t>(text[i]);
}

// The tags of fixed text, one piece each shared by every dialog: "<items>",
// "</caption>", a control kind's end tag... make most of a dialog's tags.
// Copied piece lists share their pieces, and nothing changes a piece once
// it is made. Made once, on first use.
class FixedDialogTags {
 public:
  static FixedDialogTags& Instance() {
    static FixedDialogTags tags;
    return tags;
  }

  markup::LabelPiecePtr ItemsStart() const { return itemsStart_; }
  markup::LabelPiecePtr ItemsEnd() const { return itemsEnd_; }
  markup::LabelPiecePtr CaptionStart() const { return captionStart_; }
  markup::LabelPiecePtr CaptionEnd() const { return captionEnd_; }
  markup::LabelPiecePtr ItemStart() const { return itemStart_; }
  markup::LabelPiecePtr ItemEnd() const { return itemEnd_; }
  markup::LabelPiecePtr DialogEnd() const { return dialogEnd_; }
  /// The hotkey marker "&" as an inline tag.
  markup::LabelPiecePtr Hotkey() const { return hotkey_; }
  /// The tags of a control kind that makes markup.
  struct KindTags {
    std::string_view kind;
    std::shared_ptr<markup::CTagLabelPiece> end;  // `</kind>`; its name is the kind's name in UTF-16
  };
  const KindTags& Of(std::string_view kind) const {
    for (const KindTags& tags : kinds_)
      if (tags.kind == kind) return tags;
    throw std::invalid_argument("not a control kind that makes markup");
  }

 private:
  static std::shared_ptr<markup::CTagLabelPiece> Start(std::u16string name) {
    return markup::MakeStartTag(u"<" + name + u">", name);
  }
  static std::shared_ptr<markup::CTagLabelPiece> End(std::u16string name) {
    return markup::MakeEndTag(u"</" + name + u">", name);
  }
  static KindTags Kind(std::string_view kind) { return KindTags{kind, End(std::u16string(kind.begin(), kind.end()))}; }

  std::shared_ptr<markup::CTagLabelPiece> itemsStart_ = Start(u"items");
  std::shared_ptr<markup::CTagLabelPiece> itemsEnd_ = End(u"items");
  std::shared_ptr<markup::CTagLabelPiece> captionStart_ = Start(u"caption");
  std::shared_ptr<markup::CTagLabelPiece> captionEnd_ = End(u"caption");
  std::shared_ptr<markup::CTagLabelPiece> itemStart_ = Start(u"item");
  std::shared_ptr<markup::CTagLabelPiece> itemEnd_ = End(u"item");
  std::shared_ptr<markup::CTagLabelPiece> dialogEnd_ = End(u"dialog");
  std::shared_ptr<markup::CTagLabelPiece> hotkey_ = markup::MakeInlineTag(u"&");
  KindTags kinds_[8] = {Kind(kKindGroupBox), Kind(kKindCheckBox), Kind(kKindRadioButton), Kind(kKindButton),
                        Kind(kKindEdit),     Kind(kKindLabel),    Kind(kKindListBox),     Kind(kKindComboBox)};
};

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

bool IsGroupBox(const DialogControl& control) {
  return ClassifyControl(control.classOrdinal, control.style) == kKindGroupBox;
}

// The exchange sort the markup order is defined by: at each position the
// smallest of the rest is swapped in, so that controls with equal keys end
// up in the order this scheme gives them (which decides, for controls at
// the same place as a group box, whether they follow it). Each entry holds
// its key in the high half and what it sorts in the low half; only the
// keys are compared, so the entries move exactly as their keys decide.
void ExchangeSortByKey(std::vector<std::uint64_t>& list) {
  if (list.size() < 2) return;
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    for (std::size_t j = i; j < list.size(); ++j)
      if ((list[j] >> 32) < (list[i] >> 32)) std::swap(list[i], list[j]);
}

// The position key of a control: y, then x, as one unsigned number that
// orders as the signed pair does.
std::uint32_t PositionKey(const DialogControl& control) {
  const auto y = static_cast<std::uint16_t>(static_cast<std::uint16_t>(control.y) ^ 0x8000u);
  const auto x = static_cast<std::uint16_t>(static_cast<std::uint16_t>(control.x) ^ 0x8000u);
  return (std::uint32_t{y} << 16) | x;
}

// ` name="value"` for a number, without a format string: dialogs have
// thousands of controls.
void AppendNumberAttribute(ControlTagText& out, std::string_view name, long value) {
  out.Append(' ');
  out.Append(name);
  out.Append("=\"");
  out.AppendNumber(value);
  out.Append('"');
}

// The numbers and id of a control's start tag, ` x=".." y=".." width=".."
// height=".." id=".." [hidden="yes"]>`, after its kind and style.
void AppendControlTagRest(ControlTagText& tag, const DialogControl& control, bool hidden) {
  AppendNumberAttribute(tag, "x", control.x);
  AppendNumberAttribute(tag, "y", control.y);
  AppendNumberAttribute(tag, "width", control.width);
  AppendNumberAttribute(tag, "height", control.height);
  AppendIdAttribute(tag, control.id);
  if (hidden) tag.Append(" hidden=\"yes\"");
  tag.Append('>');
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Scratch room for the labels of one dialog, given back when it is done.
template <class T>
void Release(T& buffer) {
  T().swap(buffer);
}

}  // namespace

void CDialogItem::SortByTemplateIndex(std::vector<DialogControl>& list, std::size_t from) {
  if (from >= list.size()) return;
  // Template indexes are unique, so any sort gives the exchange sort's order.
  std::sort(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(),
            [](const DialogControl& a, const DialogControl& b) { return a.templateIndex < b.templateIndex; });
}

void CDialogItem::ParseDialog(std::span<const std::uint8_t> data, std::string_view identifier, std::uint16_t lang) {
  language = lang;
  skipped = false;
  identifierText = Trim(identifier);
  pieces.clear();
  emission.clear();
  controls.clear();
  groupLists.clear();

  CDialogTemplateReader reader(data);
  try {
    header = reader.ReadTemplateHeader();
  } catch (const platform::CursorError& e) {
    FailParse("dialog " + identifierText + ", template header: " + e.what());
  }
  splitter = markup::CLabelSplitter();
  FixedDialogTags& fixed = FixedDialogTags::Instance();

  const std::u16string_view title = header.title ? CutLabel(*header.title) : std::u16string_view();

  if (header.controlCount == 0) {
    if (title.empty()) {
      frame::TraceF(kTraceSkippedEmpty, identifierText.c_str());
      skipped = true;
      return;
    }
    pieces.push_back(DialogStartTag());
    AppendCaption(title, false, true);
    pieces.push_back(fixed.DialogEnd());
    ReleaseScratch();
    return;
  }

  if (header.controlCount > kMaxControls)
    FailParse("dialog " + identifierText + ": " + std::to_string(header.controlCount) + " controls, more than " +
              std::to_string(kMaxControls));

  // A control makes its start and end tags and a text or two.
  constexpr std::size_t kPiecesPerControl = 4;
  pieces.reserve(8 + kPiecesPerControl * header.controlCount);
  pieces.push_back(DialogStartTag());
  if (!title.empty()) AppendCaption(title, false, true);
  pieces.push_back(fixed.ItemsStart());

  OrderControls(reader, header.controlCount);

  switch (FinishItems(kGroupDialog)) {
    case ItemsEnd::Closed:
      pieces.push_back(fixed.ItemsEnd());
      pieces.push_back(fixed.DialogEnd());
      break;
    case ItemsEnd::NoItems: pieces.push_back(fixed.DialogEnd()); break;
    case ItemsEnd::Nothing:
      frame::TraceF(kTraceSkippedNothing, identifierText.c_str());
      skipped = true;
      break;
  }
  ReleaseScratch();
}

markup::LabelPiecePtr CDialogItem::DialogStartTag() const {
  // An id in the ANSI code page beyond ASCII is converted with the tag
  // around it, as the tag was always converted whole.
  if (!IsAscii(identifierText)) return markup::MakeStartTag("<dialog id=\"" + identifierText + "\">", "dialog");
  std::u16string tag;
  tag.reserve(14 + identifierText.size());
  tag += u"<dialog id=\"";
  AppendAscii(tag, identifierText);
  tag += u"\">";
  return markup::MakeStartTag(std::move(tag), std::u16string(kGroupDialog));
}

void CDialogItem::ReleaseScratch() {
  Release(prepared_);
  Release(tokens_);
}

void CDialogItem::AppendCaption(std::u16string_view text, bool noPrefix, bool dialogTitle) {
  FixedDialogTags& fixed = FixedDialogTags::Instance();
  pieces.push_back(fixed.CaptionStart());
  SplitLabelPieces(text, noPrefix, dialogTitle);
  pieces.push_back(fixed.CaptionEnd());
}

void CDialogItem::OrderControls(CDialogTemplateReader& reader, std::uint16_t controlCount) {
  std::vector<DialogControl> all;
  all.reserve(controlCount);
  for (std::uint16_t index = 0; index < controlCount; ++index) {
    try {
      all.push_back(reader.ReadControlEntry());
    } catch (const platform::CursorError& e) {
      FailParse("dialog " + identifierText + ", control " + std::to_string(index) + ": " + e.what());
    }
    all.back().templateIndex = index;
  }

  read_ = std::move(all);
  IndexList topLevel;
  if (std::none_of(read_.begin(), read_.end(), IsGroupBox)) {
    // Without a group box the position order makes one list, which is
    // then sorted back into template order.
    topLevel.resize(read_.size());
    std::iota(topLevel.begin(), topLevel.end(), std::size_t{0});
    groupIndexes_.clear();
  } else {
    std::vector<std::uint64_t> keyed(read_.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) keyed[i] = (std::uint64_t{PositionKey(read_[i])} << 32) | i;
    ExchangeSortByKey(keyed);
    IndexList byPosition(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) byPosition[i] = static_cast<std::size_t>(keyed[i] & 0xFFFFFFFFu);

    std::vector<IndexList> groups = Partition(std::move(byPosition));
    // The top-level list comes last; the others are the group boxes' lists.
    topLevel = std::move(groups.back());
    groups.pop_back();
    // Indexes into read_ are template indexes; being unique, any sort gives
    // the exchange sort's order. A group box stays first in its own list.
    std::sort(topLevel.begin(), topLevel.end());
    for (IndexList& group : groups) std::sort(group.begin() + 1, group.end());
    groupIndexes_ = std::move(groups);
  }

  // The lists take their copies first: the emission then takes each
  // control itself, once its pieces are made.
  controls.reserve(topLevel.size());
  for (std::size_t index : topLevel) controls.push_back(read_[index]);
  groupLists.reserve(groupIndexes_.size());
  for (const IndexList& group : groupIndexes_) {
    std::vector<DialogControl>& list = groupLists.emplace_back();
    list.reserve(group.size());
    for (std::size_t index : group) list.push_back(read_[index]);
  }
  emission.reserve(read_.size());
  EmitControls(topLevel, true);
  read_.clear();
  groupIndexes_.clear();
}

std::vector<CDialogItem::IndexList> CDialogItem::Partition(IndexList sortedByPosition) const {
  // Each job is one call of the partition over a list, searching it from a
  // start index for the next group box. A group box takes the controls that
  // follow it in position order and whose top-left corner lies in its
  // rectangle; its own list is then searched again for nested group boxes
  // before the rest of the outer list. The jobs run from a stack rather than
  // by recursion, so that deeply nested or very many group boxes cannot
  // exhaust the call stack; the stack keeps the recursive order. What a box
  // leaves of a list is the list itself, its members taken out in place.
  struct Job {
    IndexList list;
    std::size_t start;
  };
  std::vector<IndexList> groups;
  std::vector<Job> jobs;
  jobs.push_back({std::move(sortedByPosition), 0});
  while (!jobs.empty()) {
    Job job = std::move(jobs.back());
    jobs.pop_back();
    IndexList& list = job.list;
    std::size_t at = job.start;
    while (at < list.size() && !IsGroupBox(read_[list[at]])) ++at;
    if (at >= list.size()) {
      // No group box from the start on: the list is done.
      groups.push_back(std::move(list));
      continue;
    }
    const DialogControl& box = read_[list[at]];
    const std::int32_t left = box.x, top = box.y;
    const std::int32_t right = left + box.width, bottom = top + box.height;
    IndexList members;
    std::size_t kept = at + 1;
    for (std::size_t k = at + 1; k < list.size(); ++k) {
      const std::size_t index = list[k];
      const DialogControl& control = read_[index];
      if (control.x >= left && control.x <= right && control.y >= top && control.y <= bottom) {
        if (members.empty()) {
          members.reserve(list.size() - k + 1);
          members.push_back(list[at]);
        }
        members.push_back(index);
      } else {
        list[kept++] = index;
      }
    }
    list.resize(kept);
    const bool collected = !members.empty();
    jobs.push_back({std::move(list), at + 1});
    if (collected) jobs.push_back({std::move(members), 1});
  }
  return groups;
}

void CDialogItem::EmitControls(const IndexList& list, bool includeFirst) {
  // Every control is in one list but for a group box, which also heads its
  // own list, where it is not emitted again: each is emitted (and moved to
  // the emission) once. Only its numbers are read after that.
  for (std::size_t k = includeFirst ? 0 : 1; k < list.size(); ++k) {
    DialogControl& control = read_[list[k]];
    EmitControl(control);
    emission.push_back(std::move(control));
    if (!IsGroupBox(control)) continue;

    static const IndexList kNoMembers;
    const IndexList* members = &kNoMembers;
    for (const IndexList& group : groupIndexes_)
      if (!group.empty() && read_[group.front()].templateIndex == control.templateIndex) members = &group;
    EmitControls(*members, false);

    FixedDialogTags& fixed = FixedDialogTags::Instance();
    switch (FinishItems(kGroupGroupBox)) {
      case ItemsEnd::Closed:
        pieces.push_back(fixed.ItemsEnd());
        pieces.push_back(fixed.Of(kKindGroupBox).end);
        break;
      case ItemsEnd::NoItems: pieces.push_back(fixed.Of(kKindGroupBox).end); break;
      case ItemsEnd::Nothing:  // the group box shows nothing and vanishes
        break;
    }
  }
}

void CDialogItem::EmitControl(const DialogControl& control) {
  if (!control.title && !control.className) return;

  const std::u16string_view text = control.title ? CutLabel(*control.title) : std::u16string_view();
  const std::string_view kind = ClassifyControl(control.classOrdinal, control.style);
  if (kind == kKindUnknown) return;
  const bool listed = kind == kKindComboBox || kind == kKindListBox;
  // A control without text makes nothing, unless it is a group box or a
  // list, whose items may follow.
  if (text.empty() && kind != kKindGroupBox && !listed) return;
  const FixedDialogTags::KindTags& kindTags = FixedDialogTags::Instance().Of(kind);
  const std::u16string_view name = kindTags.end->name;

  // `<kind style x=".." y=".." width=".." height=".." id=".." [hidden="yes"]>`,
  // made in one buffer; the style also tells how the label reads an "&".
  ControlTagText startTag;
  startTag.Append('<');
  startTag.Append(kind);
  const std::size_t styleAt = startTag.size();
  AppendStyleAttribute(startTag, control.classOrdinal, control.style);
  const bool noPrefix = startTag.View().substr(styleAt).find(kNoPrefixStyle) != std::u16string_view::npos;

  if (kind == kKindGroupBox) {
    // A group box is never marked hidden: it is a frame, not a text the
    // user reads on its own.
    AppendControlTagRest(startTag, control, false);
    pieces.push_back(markup::MakeStartTag(startTag.Take(), std::u16string(name)));
    if (!text.empty()) AppendCaption(text, noPrefix, false);
    pieces.push_back(FixedDialogTags::Instance().ItemsStart());
    return;
  }

  AppendControlTagRest(startTag, control, (control.style & kWsVisible) == 0);
  // The start tag opens the label and, for a list, its items: one piece
  // serves both, made once it is needed.
  markup::LabelPiecePtr start;
  const auto startPiece = [&]() -> const markup::LabelPiecePtr& {
    if (!start) start = markup::MakeStartTag(startTag.Take(), std::u16string(name));
    return start;
  };
  if (!text.empty()) {
    pieces.push_back(startPiece());
    SplitLabelPieces(text, noPrefix, false);
    pieces.push_back(kindTags.end);
  }

  if (!listed) return;
  // The items are shown whole, each as one text piece: they are not split.
  std::vector<std::u16string> items = CDlgInitRegistry::Instance().ItemTexts(identifierText, control.id);
  if (items.empty()) return;
  FixedDialogTags& fixed = FixedDialogTags::Instance();
  pieces.push_back(startPiece());
  for (std::u16string& item : items) {
    pieces.push_back(fixed.ItemStart());
    pieces.push_back(markup::MakeTextPiece(std::move(item)));
    pieces.push_back(fixed.ItemEnd());
  }
  pieces.push_back(kindTags.end);
}

CDialogItem::ItemsEnd CDialogItem::FinishItems(std::u16string_view groupName) {
  // An "<items>" start tag as the last piece means nothing was made after it.
  const markup::CTagLabelPiece* last = pieces.empty() ? nullptr : markup::AsTag(pieces.back());
  if (!last || !last->IsStart() || last->name.find(u"items") == std::u16string::npos) return ItemsEnd::Closed;
  const markup::CTagLabelPiece* before = pieces.size() >= 2 ? markup::AsTag(pieces[pieces.size() - 2]) : nullptr;
  if (before && before->name.find(groupName) != std::u16string::npos) {
    pieces.resize(pieces.size() - 2);
    return ItemsEnd::Nothing;
  }
  pieces.pop_back();
  return ItemsEnd::NoItems;
}

void CDialogItem::SplitDialogLabel(const std::u16string& text, std::string_view styleAttribute, bool dialogTitle) {
  SplitLabelPieces(text, styleAttribute.find(kNoPrefixStyleNarrow) != std::string_view::npos, dialogTitle);
}

void CDialogItem::SplitLabelPieces(std::u16string_view text, bool noPrefix, bool dialogTitle) {
  // The grammar sees control characters as escapes and a literal backslash
  // doubled; the blank keeps the last token from being cut short and is
  // taken off again below. The tokens are views into the prepared label.
  prepared_.clear();
  markup::AppendEscapedControlChars(prepared_, text, false);
  prepared_ += u' ';
  tokens_.clear();
  if (splitter.SetGrammar(markup::kGrammarDialog) == frame::S_OK)
    splitter.SplitLabel(std::u16string_view(prepared_), tokens_);
  if (!tokens_.empty() && !tokens_.back().text.empty()) tokens_.back().text.remove_suffix(1);

  std::u16string collected;
  const auto flush = [&] {
    if (!collected.empty()) pieces.push_back(markup::MakeTextPiece(std::move(collected)));
    collected.clear();
  };
  const auto inlineTag = [](std::u16string_view token) -> markup::LabelPiecePtr {
    if (token == u"&") return FixedDialogTags::Instance().Hotkey();
    return markup::MakeInlineTag(std::u16string(token));
  };

  for (const markup::TokenView& record : tokens_) {
    if (record.type == markup::kRecordText && record.text != kDoubledPercent) {
      // A doubled "&" shows one "&" in a control; the dialog title and
      // SS_NOPREFIX labels show their text as it is written.
      markup::AppendUndoubled(collected, record.text, !dialogTitle && !noPrefix ? u"&\\" : u"\\");
      continue;
    }
    flush();
    std::u16string_view token = record.text;
    if (noPrefix && token.find(u'&') != std::u16string_view::npos) {
      pieces.push_back(markup::MakeTextPiece(u"&"));
      continue;
    }
    if (!token.empty() && token.front() == u' ') {
      token.remove_prefix(
          static_cast<std::size_t>(std::find_if_not(token.begin(), token.end(), IsBlank) - token.begin()));
      pieces.push_back(markup::MakeTextPiece(u" "));
    }
    if (!token.empty() && token.back() == u' ') {
      token = token.substr(
          0, static_cast<std::size_t>(std::find_if_not(token.rbegin(), token.rend(), IsBlank).base() - token.begin()));
      pieces.push_back(inlineTag(token));
      pieces.push_back(markup::MakeTextPiece(u" "));
      continue;
    }
    if (dialogTitle && token.find(u'&') != std::u16string_view::npos) {
      pieces.push_back(markup::MakeTextPiece(u"&"));
    } else {
      pieces.push_back(inlineTag(token));
    }
  }
  flush();
}

}  // namespace model
