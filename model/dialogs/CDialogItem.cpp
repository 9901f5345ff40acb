// Forward conversion of one dialog: reads its template, orders its controls
// by group box and template position, and turns the dialog title and the
// control texts into label pieces (binary → model → markup pieces).
#include "model/dialogs/CDialogItem.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "markup/LabelEscapes.h"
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
constexpr std::string_view kNoPrefixStyle = "\"SS_NOPREFIX";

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

std::u16string CutLabel(const std::u16string& text) {
  return text.substr(0, CDialogItem::kMaxLabelLength);
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Appends `run` with its doubled characters made single: "\\\\" and "%%",
// and "&&" when `ampersands`. Most runs have none and go in as they are.
void AppendUndoubled(std::u16string& to, std::u16string_view run, bool ampersands) {
  const auto holds = [run](std::u16string_view pair) { return run.find(pair) != std::u16string_view::npos; };
  if (!(ampersands && holds(u"&&")) && !holds(u"\\\\") && !holds(u"%%")) {
    to += run;
    return;
  }
  std::u16string undoubled(run);
  if (ampersands) ReplaceAll(undoubled, u"&&", u"&");
  ReplaceAll(undoubled, u"\\\\", u"\\");
  ReplaceAll(undoubled, u"%%", u"%");
  to += undoubled;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

bool IsGroupBox(const DialogControl& control) {
  return ClassifyControl(control.classOrdinal, control.style) == kKindGroupBox;
}

// The exchange sort the markup order is defined by: at each position the
// smallest of the rest is swapped in, so that controls with equal keys end
// up in the order this scheme gives them (which decides, for controls at
// the same place as a group box, whether they follow it).
template <class Less>
void ExchangeSort(std::vector<std::size_t>& list, std::size_t from, Less less) {
  if (list.size() < 2) return;
  for (std::size_t i = from; i + 1 < list.size(); ++i)
    for (std::size_t j = i; j < list.size(); ++j)
      if (less(list[j], list[i])) std::swap(list[i], list[j]);
}

// ` name="value"` for a number, without a format string: dialogs have
// thousands of controls.
void AppendNumberAttribute(std::string& out, std::string_view name, long value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out += ' ';
  out += name;
  out += "=\"";
  out.append(digits, written.ptr);
  out += '"';
}

// A control's start tag, `<kind style x=".." y=".." width=".." height=".."
// id=".." [hidden="yes"]>`, made in one string.
std::string ControlStartTag(std::string_view kind, const std::string& style, const DialogControl& control,
                            bool hidden) {
  std::string tag;
  tag.reserve(96 + style.size());
  tag += '<';
  tag += kind;
  tag += style;
  AppendNumberAttribute(tag, "x", control.x);
  AppendNumberAttribute(tag, "y", control.y);
  AppendNumberAttribute(tag, "width", control.width);
  AppendNumberAttribute(tag, "height", control.height);
  tag += IdAttribute(control.id);
  if (hidden) tag += " hidden=\"yes\"";
  tag += '>';
  return tag;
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

  const std::u16string title = header.title ? CutLabel(*header.title) : std::u16string();
  const std::string startTag = "<dialog id=\"" + identifierText + "\">";

  if (header.controlCount == 0) {
    if (title.empty()) {
      frame::TraceF(kTraceSkippedEmpty, identifierText.c_str());
      skipped = true;
      return;
    }
    pieces.push_back(markup::MakeStartTag(startTag, "dialog"));
    AppendCaption(title, {}, true);
    pieces.push_back(markup::MakeEndTag("</dialog>", "dialog"));
    return;
  }

  if (header.controlCount > kMaxControls)
    FailParse("dialog " + identifierText + ": " + std::to_string(header.controlCount) + " controls, more than " +
              std::to_string(kMaxControls));

  pieces.push_back(markup::MakeStartTag(startTag, "dialog"));
  if (!title.empty()) AppendCaption(title, {}, true);
  pieces.push_back(markup::MakeStartTag("<items>", "items"));

  OrderControls(reader, header.controlCount);

  switch (FinishItems(kGroupDialog)) {
    case ItemsEnd::Closed:
      pieces.push_back(markup::MakeEndTag("</items>", "items"));
      pieces.push_back(markup::MakeEndTag("</dialog>", "dialog"));
      break;
    case ItemsEnd::NoItems: pieces.push_back(markup::MakeEndTag("</dialog>", "dialog")); break;
    case ItemsEnd::Nothing:
      frame::TraceF(kTraceSkippedNothing, identifierText.c_str());
      skipped = true;
      break;
  }
}

void CDialogItem::AppendCaption(const std::u16string& text, std::string_view styleAttribute, bool dialogTitle) {
  pieces.push_back(markup::MakeStartTag("<caption>", "caption"));
  SplitDialogLabel(text, styleAttribute, dialogTitle);
  pieces.push_back(markup::MakeEndTag("</caption>", "caption"));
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

  IndexList byPosition(all.size());
  for (std::size_t i = 0; i < byPosition.size(); ++i) byPosition[i] = i;
  ExchangeSort(byPosition, 0, [&](std::size_t a, std::size_t b) {
    return all[a].y < all[b].y || (all[a].y == all[b].y && all[a].x < all[b].x);
  });

  read_ = std::move(all);
  std::vector<IndexList> groups = Partition(byPosition);
  // The top-level list comes last; the others are the group boxes' lists.
  IndexList topLevel = std::move(groups.back());
  groups.pop_back();
  // Indexes into read_ are template indexes; being unique, any sort gives
  // the exchange sort's order. A group box stays first in its own list.
  std::sort(topLevel.begin(), topLevel.end());
  for (IndexList& group : groups) std::sort(group.begin() + 1, group.end());
  groupIndexes_ = std::move(groups);

  // The lists take their copies first: the emission then takes each
  // control itself, once its pieces are made.
  for (std::size_t index : topLevel) controls.push_back(read_[index]);
  for (const IndexList& group : groupIndexes_) {
    std::vector<DialogControl>& list = groupLists.emplace_back();
    for (std::size_t index : group) list.push_back(read_[index]);
  }
  EmitControls(topLevel, true);
  read_.clear();
  groupIndexes_.clear();
}

std::vector<CDialogItem::IndexList> CDialogItem::Partition(const IndexList& sortedByPosition) const {
  // Each job is one call of the partition over a list, searching it from a
  // start index for the next group box. A group box takes the controls that
  // follow it in position order and whose top-left corner lies in its
  // rectangle; its own list is then searched again for nested group boxes
  // before the rest of the outer list. The jobs run from a stack rather than
  // by recursion, so that deeply nested or very many group boxes cannot
  // exhaust the call stack; the stack keeps the recursive order.
  struct Job {
    IndexList list;
    std::size_t start;
  };
  std::vector<IndexList> groups;
  std::vector<Job> jobs;
  jobs.push_back({sortedByPosition, 0});
  while (!jobs.empty()) {
    Job job = std::move(jobs.back());
    jobs.pop_back();
    if (job.start >= job.list.size()) {
      groups.push_back(std::move(job.list));
      continue;
    }
    IndexList rest(job.list.begin(), job.list.begin() + static_cast<std::ptrdiff_t>(job.start));
    IndexList members;
    std::size_t start = job.start;
    const DialogControl* box = nullptr;
    bool collected = false;
    for (std::size_t k = job.start; k < job.list.size(); ++k) {
      const std::size_t index = job.list[k];
      const DialogControl& control = read_[index];
      if (!box) {
        ++start;
        if (IsGroupBox(control)) {
          box = &control;
          members.push_back(index);
        }
        rest.push_back(index);
        continue;
      }
      const std::int32_t left = box->x, top = box->y;
      const std::int32_t right = left + box->width, bottom = top + box->height;
      if (control.x >= left && control.x <= right && control.y >= top && control.y <= bottom) {
        members.push_back(index);
        collected = true;
      } else {
        rest.push_back(index);
      }
    }
    jobs.push_back({std::move(rest), start});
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

    switch (FinishItems(kGroupGroupBox)) {
      case ItemsEnd::Closed:
        pieces.push_back(markup::MakeEndTag("</items>", "items"));
        pieces.push_back(markup::MakeEndTag("</groupbox>", "groupbox"));
        break;
      case ItemsEnd::NoItems: pieces.push_back(markup::MakeEndTag("</groupbox>", "groupbox")); break;
      case ItemsEnd::Nothing:  // the group box shows nothing and vanishes
        break;
    }
  }
}

void CDialogItem::EmitControl(const DialogControl& control) {
  if (!control.title && !control.className) return;

  const std::u16string text = control.title ? CutLabel(*control.title) : std::u16string();
  const std::string_view kind = ClassifyControl(control.classOrdinal, control.style);
  if (kind == kKindUnknown) return;
  const std::string style = StyleAttribute(control.classOrdinal, control.style);

  if (kind == kKindGroupBox) {
    // A group box is never marked hidden: it is a frame, not a text the
    // user reads on its own.
    pieces.push_back(markup::MakeStartTag(ControlStartTag(kind, style, control, false), kind));
    if (!text.empty()) AppendCaption(text, style, false);
    pieces.push_back(markup::MakeStartTag("<items>", "items"));
    return;
  }

  const std::string startTag = ControlStartTag(kind, style, control, (control.style & kWsVisible) == 0);
  std::string endTag = "</";
  endTag += kind;
  endTag += '>';
  if (!text.empty()) {
    pieces.push_back(markup::MakeStartTag(startTag, kind));
    SplitDialogLabel(text, style, false);
    pieces.push_back(markup::MakeEndTag(endTag, kind));
  }

  if (kind != kKindComboBox && kind != kKindListBox) return;
  // The items are shown whole, each as one text piece: they are not split.
  std::vector<std::u16string> items = CDlgInitRegistry::Instance().ItemTexts(identifierText, control.id);
  if (items.empty()) return;
  pieces.push_back(markup::MakeStartTag(startTag, kind));
  for (std::u16string& item : items) {
    pieces.push_back(markup::MakeStartTag("<item>", "item"));
    pieces.push_back(markup::MakeTextPiece(std::move(item)));
    pieces.push_back(markup::MakeEndTag("</item>", "item"));
  }
  pieces.push_back(markup::MakeEndTag(endTag, kind));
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
  // The grammar sees control characters as escapes and a literal backslash
  // doubled; the blank keeps the last token from being cut short and is
  // taken off again below.
  std::u16string prepared = markup::EscapeControlChars(text, false);
  prepared += u' ';
  markup::TokenRecordList records;
  if (splitter.SetGrammar(markup::kGrammarDialog) == frame::S_OK) splitter.SplitLabel(prepared, records);
  if (!records.empty() && !records.back().text.empty()) records.back().text.pop_back();

  const bool noPrefix = styleAttribute.find(kNoPrefixStyle) != std::string_view::npos;
  std::u16string collected;
  const auto flush = [&] {
    if (!collected.empty()) pieces.push_back(markup::MakeTextPiece(std::move(collected)));
    collected.clear();
  };

  for (const markup::TokenRecord& record : records) {
    if (record.type == markup::kRecordText) {
      // A doubled "&" shows one "&" in a control; the dialog title and
      // SS_NOPREFIX labels show their text as it is written.
      AppendUndoubled(collected, record.text, !dialogTitle && !noPrefix);
      continue;
    }
    flush();
    std::u16string token = record.text;
    if (noPrefix && token.find(u'&') != std::u16string::npos) {
      pieces.push_back(markup::MakeTextPiece(u"&"));
      continue;
    }
    if (!token.empty() && token.front() == u' ') {
      token.erase(0, std::find_if_not(token.begin(), token.end(), IsBlank) - token.begin());
      pieces.push_back(markup::MakeTextPiece(u" "));
    }
    if (!token.empty() && token.back() == u' ') {
      token.erase(std::find_if_not(token.rbegin(), token.rend(), IsBlank).base(), token.end());
      pieces.push_back(markup::MakeInlineTag(std::move(token)));
      pieces.push_back(markup::MakeTextPiece(u" "));
      continue;
    }
    if (dialogTitle && token.find(u'&') != std::u16string::npos) {
      pieces.push_back(markup::MakeTextPiece(u"&"));
    } else {
      pieces.push_back(markup::MakeInlineTag(std::move(token)));
    }
  }
  flush();
}

}  // namespace model
