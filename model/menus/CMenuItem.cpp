// Menu item records and the splitting of an item text into label pieces.
#include "model/menus/CMenuItem.h"

#include "labels/LabelEscapes.h"

namespace model {

namespace {

constexpr std::u16string_view kTabEscape = u"\\t";

// Text records carry the characters as the template writes them: a literal
// ampersand doubled and, from the preparation, a literal backslash doubled.
// The text piece shows them as displayed. The shortcut holds no hotkey, so
// its ampersands are shown as they are; its control characters (a second
// tab, say) were escaped with the rest and are themselves again.
void AppendDisplayedText(std::u16string& text, std::u16string_view record, bool shortcut) {
  if (shortcut)
    markup::AppendUnescapedLabel(text, record);
  else
    markup::AppendUndoubled(text, record, u"&\\");
}

}  // namespace

CMenuItem::CMenuItem(std::shared_ptr<markup::CLabelSplitter> splitter) : splitter(std::move(splitter)) {}

CMenuItem CMenuItem::MakeClosingRecord(std::shared_ptr<markup::CLabelSplitter> splitter) {
  CMenuItem record(std::move(splitter));
  record.pieces.push_back(markup::MakeEndTag("</menu>", "menu"));
  return record;
}

bool CMenuItem::HoldsNoEntry() const {
  return type == kUnset32 && state == kUnset32 && id == kUnset32 && flags == kUnset16 && helpId == kUnset32 &&
         optionFlags == kUnset16 && commandId == kUnset16;
}

void CMenuItem::SplitMenuLabel(const std::u16string& text) {
  // The tokens are views into the prepared label.
  const std::u16string label = markup::EscapeControlChars(text, /*escapeTab=*/true);
  markup::TokenViewList records;
  if (!splitter) splitter = std::make_shared<markup::CLabelSplitter>();
  if (splitter->SetGrammar(markup::kGrammarMenu) == 0) splitter->SplitLabel(std::u16string_view(label), records);

  bool shortcut = false;
  std::u16string run;
  bool inRun = false;
  for (const markup::TokenView& record : records) {
    if (record.type == markup::kRecordText) {
      AppendDisplayedText(run, record.text, shortcut);
      inRun = true;
      continue;
    }
    if (inRun) {
      pieces.push_back(markup::MakeTextPiece(std::move(run)));
      run.clear();
      inRun = false;
    }
    if (record.text == kTabEscape) {
      pieces.push_back(markup::MakeStartTag("<shortcut>", "shortcut"));
      shortcut = true;
    } else {
      pieces.push_back(markup::MakeInlineTag(std::u16string(record.text)));
    }
  }
  if (inRun) pieces.push_back(markup::MakeTextPiece(std::move(run)));
  if (shortcut) pieces.push_back(markup::MakeEndTag("</shortcut>", "shortcut"));
}

}  // namespace model
