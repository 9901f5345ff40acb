// Backward conversion of one dialog: the translated label pieces the record
// took over are turned back into label texts (undoing what the markup made of
// them), combo-box and list-box items go to the dialog init registry, and the
// template is rebuilt with the texts in place (model + translated pieces →
// binary). The rebuilt template is always in the extended form:
//
// Header: 0x0001 0xFFFF, help id (32; 0 for a template read in the standard
//   form), extended style (32), style (32), control count, x, y, width,
//   height (16 each), menu and window class (a zero-terminated name, 0xFFFF
//   and a non-zero ordinal, or one zero word), title (zero-terminated, one
//   zero word when there is none), and with DS_SETFONT: point size, weight
//   (16 each), italic, character set (8 each; weight, italic and character
//   set 0 for a template read in the standard form), typeface.
// Control, at a 4-byte boundary: help id, extended style, style (32 each),
//   x, y, width, height, id low word, id high word (16 each), class (a name
//   or 0xFFFF and the ordinal), title (0xFFFF and an ordinal, or a
//   zero-terminated string), creation-data count (16) and the data.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "labels/LabelEscapes.h"
#include "labels/TagTests.h"
#include "model/CConversionState.h"
#include "model/dialogs/CDialogItem.h"
#include "model/dialogs/DialogControlKinds.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "platform/CodePages.h"

namespace model {

namespace {

constexpr const char* kTraceConstructing = "Constructing DialogBuffer id = %s ...........\n";
constexpr const char* kTraceTitleReplaced = "Title of the dialog is replaced.\n";
constexpr const char* kTraceItemTitlesReplaced = "Title of the dialog items are replaced.\n";
constexpr const char* kTraceSorting = "Sorting dialog items depends upon tab order and groupbox...........\n";
constexpr const char* kTraceSorted = "Dialog items are sorted depends upon tab order and groupbox.\n";
constexpr const char* kTraceConstructed = "Dialog buffer is constructed.\n";

constexpr const char* kEmptyTextMessage =
    "Error: There is no text between the opening and the closing tag (%s resource %s\n%s\n";
constexpr const char* kLengthMessage = "Length of translated text is longer than the allowed %d characters (%s%s).\n";
constexpr const char* kTrailingHotkeyMessage =
    "Alert: Invalid hotkey character at the end of text(%s resource id = %s\n%s\n";
constexpr const char* kDuplicateHotkeyPrefix = "Alert: Hotkey '";
// The rest of "...duplicated(%s resource id = %s\n%s\n", whose last part,
// the descriptions, is wide.
constexpr const char* kDuplicateHotkeyMessage = "' character has been duplicated(%s resource id = %s\n";
constexpr const char* kResourceKind = "dialog";
constexpr const char* kItemCodePageMessage =
    "Error: Item %d of control id = '%d' (dialog resource id = %s) holds characters that code page %d, the code "
    "page of the target language, cannot hold.";
// The empty check reports as the update visitor's check does, the length
// check as the dialog's own.
constexpr const char* kEmptyClass = "CUpdateVisitor";
constexpr const char* kEmptyOperation = "VerifyTranslatedTextLen";
constexpr const char* kLengthClass = "CDialogItem";
constexpr const char* kLengthOperation = "VerifyTextLength";
constexpr const char* kCollectOperation = "CollectTranslatedTexts";

/// A dialog init record holds its data length in one 16-bit word, the
/// terminating zero byte included.
constexpr std::size_t kMaxItemBytes = 0xFFFE;

/// The elements whose text the writer does not collect from the document:
/// label text follows only the tags of the text start test, which names
/// neither edit controls nor the own text of a combo box or list box.
constexpr std::string_view kUncollectedKinds[] = {kKindEdit, kKindComboBox, kKindListBox};

/// The control id of a control without id attribute.
constexpr std::uint16_t kNoControlId = 0xFFFF;


const char* FormatArgument(const std::string& text) {
  return text.c_str();
}
int FormatArgument(int value) {
  return value;
}

// printf formatting of the message texts, with strings passed as they are.
template <class... Arguments>
std::string Format(const char* format, const Arguments&... arguments) {
  const int length = std::snprintf(nullptr, 0, format, FormatArgument(arguments)...);
  std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
  std::snprintf(out.data(), out.size() + 1, format, FormatArgument(arguments)...);
  return out;
}

// "control 'button' id = '1'" (without the id part when there is no id).
std::string ControlDescription(const std::string& controlTagName, const std::string& controlId) {
  std::string text = Format("control '%s'", controlTagName);
  if (!controlId.empty()) text += Format(" id = '%s'", controlId);
  return text;
}

std::string LengthMessage(std::size_t maximum, const std::string& resourceTagName, const std::string& resourceId,
                          const std::string& controlTagName, const std::string& controlId) {
  const std::string resourcePart =
      resourceId.empty() ? Format("%s resource", resourceTagName) : Format("%s id = %s", resourceTagName, resourceId);
  const std::string controlPart = controlId.empty()
                                      ? Format(" ,control name = '%s'", controlTagName)
                                      : Format(" ,control name = '%s' & id = %s", controlTagName, controlId);
  return Format(kLengthMessage, static_cast<int>(maximum), resourcePart, controlPart);
}

// The number between the first `id="` and the next quote; a tag without id
// attribute belongs to a control of the id 0xFFFF, which the markup shows
// without one.
std::uint16_t QuotedControlId(const std::u16string& tagText) {
  const std::size_t at = tagText.find(u"id=\"");
  if (at == std::u16string::npos) return kNoControlId;
  const std::size_t close = tagText.find(u'"', at + 4);
  if (close == std::u16string::npos) return kNoControlId;
  const std::string digits = markup::LowBytes(std::u16string_view(tagText).substr(at + 4, close - at - 4));
  return static_cast<std::uint16_t>(std::strtoul(digits.c_str(), nullptr, 10));
}

char16_t UpperCase(char16_t c) {
  return c < 0x80 ? static_cast<char16_t>(std::toupper(static_cast<unsigned char>(c))) : c;
}

// A control gets a translated text exactly when the markup made a text
// element for it: a non-empty title of a kind that has an element. Scroll
// bars and controls of a named class have none, whatever their title.
bool TakesTranslatedText(const DialogControl& control) {
  return control.title && !control.title->empty() &&
         ClassifyControl(control.classOrdinal, control.style) != kKindUnknown;
}

[[noreturn]] void FailRebuild(const std::string& where) {
  frame::Trace(where + "\n");
  throw frame::CParserException(frame::kCorruptedDocumentMessage);
}

}  // namespace

void CDialogItem::VerifyTextLength(std::u16string& text, std::size_t maximum, const std::string& resourceTagName,
                                   const std::string& resourceId, const std::string& controlTagName,
                                   const std::string& controlId) {
  CConversionState& state = CConversionState::Instance();
  if (text.empty()) {
    const std::string resourcePart = resourceId.empty() ? std::string() : Format(" id = %s", resourceId);
    const std::string controlPart = Format("%s).", ControlDescription(controlTagName, controlId));
    const std::string message = Format(kEmptyTextMessage, resourceTagName, resourcePart, controlPart);
    state.AddMessage(message);
    throw frame::CVerificationException(message + kVerificationHint, kEmptyClass, kEmptyOperation);
  }
  if (text.size() <= maximum) return;
  if (!state.IsWriteMode()) {
    text.resize(maximum);
    return;
  }
  throw frame::CVerificationException(
      "Error: " + LengthMessage(maximum, resourceTagName, resourceId, controlTagName, controlId) + kVerificationHint,
      kLengthClass, kLengthOperation);
}

void CDialogItem::CollectTranslatedTexts() {
  CConversionState& state = CConversionState::Instance();
  CDlgInitRegistry& registry = CDlgInitRegistry::Instance();
  translatedTexts.clear();
  hotkeys.clear();

  // The markup showed the items in the code page they were read with; an
  // item that comes back as shown keeps the bytes read while that is also
  // the code page of the language it is written under. Every other item is
  // written in the latter, which is the one a reader decodes it with.
  const CDlgInitTable* table = registry.Find(identifierText);
  const std::uint32_t sourceCodePage =
      table && platform::CodePages::IsValidCodePage(table->codePage) ? table->codePage : platform::CodePages::kAnsi;
  const std::uint32_t itemCodePage = table && table->targetCodePage != 0 ? table->targetCodePage : sourceCodePage;
  std::vector<std::string> sourceItems;  // of the current combo box, as read
  std::size_t itemIndex = 0;

  std::u16string current;
  bool inElement = false;
  bool noText = true;   // no text piece since the last text element ended
  bool marker = false;  // an inline "&" was added and no text followed it
  bool combo = false;   // inside a combo-box or list-box element
  bool inItem = false;  // inside one of its item elements
  bool sawItems = false;
  std::uint16_t comboId = kNoControlId;
  bool noPrefix = false;
  bool dialogStart = false;
  bool dialogCaption = false;
  bool firstStart = true;
  bool uncollected = false;  // the element's text is not label text for the writer
  std::string resourceTagName, resourceId, controlTagName, controlId;
  std::vector<std::string> itemTexts;

  const auto recordHotkey = [&](char16_t c) {
    const std::u16string description = platform::CodePages::FromAnsi(ControlDescription(controlTagName, controlId));
    auto [it, added] = hotkeys.try_emplace(UpperCase(c), description);
    if (!added) it->second += u"," + description;
  };

  for (const markup::LabelPiecePtr& piece : pieces) {
    if (const markup::CTextLabelPiece* textPiece = markup::AsText(piece)) {
      std::u16string text = textPiece->text;
      // Items were shown as they are stored: they come back untouched.
      // Other texts lost a doubled "&" to the markup.
      const bool item = combo && inItem;
      if (marker && !item && !dialogCaption && !text.empty()) recordHotkey(text.front() == u' ' ? u'&' : text.front());
      if (!item && !noPrefix && !dialogCaption) markup::DoubleEvery(text, u'&');
      current += text;
      noText = false;
      marker = false;
      continue;
    }
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag) continue;

    if (tag->IsInline()) {
      std::u16string text = tag->tagText.empty() ? tag->name : tag->tagText;
      if (!(combo && inItem)) text = markup::UnescapeControlChars(text);
      current += text;
      if (markup::ContainsText(text, u"&")) marker = true;
      continue;
    }

    if (tag->IsStart() && !tag->IsEnd()) {
      if (markup::ContainsText(tag->tagText, u"dialog")) {
        dialogStart = true;
        dialogCaption = false;
      } else {
        dialogCaption = dialogStart && markup::ContainsText(tag->tagText, u"caption");
        dialogStart = false;
      }
      if (firstStart) {
        firstStart = false;
        resourceTagName = markup::GetTagName(*tag);
        resourceId = markup::GetIdAttribute(*tag);
      } else {
        controlTagName = markup::GetTagName(*tag);
        controlId = markup::GetIdAttribute(*tag);
      }
      inElement = true;
      uncollected = std::find(std::begin(kUncollectedKinds), std::end(kUncollectedKinds), controlTagName) !=
                    std::end(kUncollectedKinds);
      if (markup::ContainsText(tag->tagText, u"combobox") || markup::ContainsText(tag->tagText, u"listbox")) {
        combo = true;
        comboId = QuotedControlId(tag->tagText);
        sourceItems = table ? table->SourceItems(comboId) : std::vector<std::string>();
        itemIndex = 0;
      } else if (combo && controlTagName == "item") {
        inItem = true;
        sawItems = true;
      }
      if (markup::ContainsText(tag->tagText, u"\"SS_NOPREFIX")) noPrefix = true;
      continue;
    }

    if (!tag->IsEnd()) continue;
    const bool inCaption = dialogCaption;
    if (markup::ContainsText(tag->tagText, u"caption")) dialogCaption = false;
    if (inElement) {
      const bool item = combo && inItem;
      const std::size_t maximum = item ? kMaxTranslatedItem : kMaxTranslatedLabel;
      // Such an element always arrives empty; its text stays the source's.
      const bool dropped = uncollected && !item && current.empty();
      // An item as the markup showed it, an empty one among them.
      const std::string* sourceItem = item && itemIndex < sourceItems.size() ? &sourceItems[itemIndex] : nullptr;
      const bool itemAsRead =
          sourceItem && platform::CodePages::ToWide(sourceCodePage, *sourceItem).value_or(std::u16string()) ==
                            (noText ? std::u16string() : current);
      if (!dropped && !itemAsRead && (current.empty() || current.size() > maximum))
        VerifyTextLength(current, maximum, resourceTagName, resourceId, controlTagName, controlId);
      // A label made only of inline pieces gives no text: the source's stays.
      if (noText) current.clear();
      if (!current.empty() && marker) {
        state.AddMessage(Format(kTrailingHotkeyMessage, kResourceKind, identifierText,
                                Format("%s).", ControlDescription(controlTagName, controlId))));
        if (!item && !inCaption) recordHotkey(u'&');
      }
      if (item && itemAsRead && sourceCodePage == itemCodePage) {
        itemTexts.push_back(*sourceItem);
      } else if (item) {
        bool lost = false;
        std::string narrow = platform::CodePages::ToNarrow(itemCodePage, current, &lost).value_or(std::string());
        // A "?" in place of a letter would reach the binary unnoticed.
        if (lost && state.IsWriteMode())
          throw frame::CVerificationException(
              Format(kItemCodePageMessage, static_cast<int>(itemIndex + 1), static_cast<int>(comboId), identifierText,
                     static_cast<int>(itemCodePage)),
              kLengthClass, kCollectOperation);
        if (narrow.size() > kMaxItemBytes) {
          const std::string message =
              LengthMessage(kMaxItemBytes, resourceTagName, resourceId, controlTagName, controlId);
          if (state.IsWriteMode())
            throw frame::CVerificationException("Error: " + message + kVerificationHint, kLengthClass,
                                                kLengthOperation);
          narrow.resize(kMaxItemBytes);
        }
        itemTexts.push_back(std::move(narrow));
      } else {
        translatedTexts.push_back(current);
      }
      if (item) ++itemIndex;
      current.clear();
      noText = true;
      marker = false;
    }
    if (combo && markup::GetTagName(*tag) == "/item") inItem = false;
    if (markup::ContainsText(tag->tagText, u"combobox") || markup::ContainsText(tag->tagText, u"listbox")) {
      // Only an element of items replaces them; the element of a titled
      // combo box's own text has none.
      if (sawItems) registry.SetItems(identifierText, comboId, itemTexts);
      itemTexts.clear();
      combo = false;
      inItem = false;
      sawItems = false;
    }
    inElement = false;
    noPrefix = false;
  }

  for (const auto& [key, description] : hotkeys) {
    const std::u16string text = description + u").";
    if (!markup::ContainsText(text, u",")) continue;
    state.AddMessage(platform::CodePages::FromAnsi(kDuplicateHotkeyPrefix) + key +
                     platform::CodePages::FromAnsi(Format(kDuplicateHotkeyMessage, kResourceKind, identifierText)) +
                     text + u"\n");
  }
}

std::u16string CDialogItem::TranslatedTitle(const std::u16string& source, std::size_t& next) const {
  // The markup pairs texts and titles by order only; a translation that
  // lacks texts leaves the remaining titles as they are.
  if (next >= translatedTexts.size()) return source;
  const std::u16string& text = translatedTexts[next++];
  if (text.empty()) return source;
  // The markup shows a long title shortened: coming back unchanged, it must
  // not cut the source's title.
  if (source.size() > kMaxLabelLength && text == source.substr(0, kMaxLabelLength)) return source;
  return text;
}

void CDialogItem::ConstructDialogBuffer() {
  frame::TraceF(kTraceConstructing, identifierText.c_str());
  buffer = CResourceBuffer();
  if (!skipped) CollectTranslatedTexts();

  std::size_t next = 0;
  if (!skipped && header.title && !header.title->empty()) {
    header.title = TranslatedTitle(*header.title, next);
    frame::Trace(kTraceTitleReplaced);
  }
  if (!skipped) {
    for (DialogControl& control : emission)
      if (TakesTranslatedText(control)) control.title = TranslatedTitle(*control.title, next);
  }
  frame::Trace(kTraceItemTitlesReplaced);

  frame::Trace(kTraceSorting);
  SortByTemplateIndex(emission);
  frame::Trace(kTraceSorted);

  // Every control is visited once while the markup is made; a template
  // written with another count would be unreadable.
  if (emission.size() != header.controlCount)
    FailRebuild("dialog " + identifierText + ": " + std::to_string(emission.size()) + " controls to write, " +
                std::to_string(header.controlCount) + " in the template");
  WriteTemplateHeader(header);
  for (const DialogControl& control : emission) WriteControlEntry(control);
  frame::Trace(kTraceConstructed);
}

void CDialogItem::WriteTemplateHeader(const DialogTemplateHeader& h) {
  buffer.AppendDword(kExtendedTemplateSignature);
  buffer.AppendDword(h.extended ? h.helpId : 0);
  buffer.AppendDword(h.extendedStyle);
  buffer.AppendDword(h.style);
  buffer.AppendWord(h.controlCount);
  buffer.AppendWord(static_cast<std::uint16_t>(h.x));
  buffer.AppendWord(static_cast<std::uint16_t>(h.y));
  buffer.AppendWord(static_cast<std::uint16_t>(h.width));
  buffer.AppendWord(static_cast<std::uint16_t>(h.height));
  const auto nameOrOrdinal = [this](const std::optional<std::u16string>& name, std::uint16_t ordinal) {
    if (name)
      buffer.AppendSzOrOrd(*name);
    else if (ordinal != 0)
      buffer.AppendSzOrOrd(CResourceBuffer::Ordinal{ordinal});
    else
      buffer.AppendSzOrOrd(std::monostate{});
  };
  nameOrOrdinal(h.menuName, h.menuOrdinal);
  nameOrOrdinal(h.className, h.classOrdinal);
  if (h.title && !h.title->empty())
    buffer.AppendSzOrOrd(*h.title);
  else
    buffer.AppendWord(0);
  if (h.HasFont()) {
    buffer.AppendWord(h.pointSize);
    if (h.extended) {
      buffer.AppendWord(h.weight);
      buffer.AppendByte(h.italic);
      buffer.AppendByte(h.charSet);
    } else {
      buffer.AppendWord(0);  // weight
      buffer.AppendWord(0);  // italic, character set
    }
    buffer.AppendSzOrOrd(h.typeface);
  }
  buffer.AlignToDword();
}

void CDialogItem::WriteControlEntry(const DialogControl& control) {
  buffer.AppendDword(control.helpId);
  buffer.AppendDword(control.extendedStyle);
  buffer.AppendDword(control.style);
  buffer.AppendWord(static_cast<std::uint16_t>(control.x));
  buffer.AppendWord(static_cast<std::uint16_t>(control.y));
  buffer.AppendWord(static_cast<std::uint16_t>(control.width));
  buffer.AppendWord(static_cast<std::uint16_t>(control.height));
  buffer.AppendWord(control.id);
  buffer.AppendWord(control.idHigh);
  if (control.className)
    buffer.AppendSzOrOrd(*control.className);
  else
    buffer.AppendSzOrOrd(CResourceBuffer::Ordinal{control.classOrdinal});
  if (!control.title)
    buffer.AppendSzOrOrd(CResourceBuffer::Ordinal{control.titleOrdinal});
  else
    buffer.AppendSzOrOrd(*control.title);  // an empty title is one zero word
  buffer.AppendWord(static_cast<std::uint16_t>(control.creationData.size()));
  buffer.AppendBytes(control.creationData);
  // Creation data of odd length leaves the size odd, where a zero word would
  // not reach the boundary the next entry starts at.
  while (buffer.Size() % 4 != 0) buffer.AppendByte(0);
}

}  // namespace model
