// The label splitter: each kind's model prepares a label, splits it here
// with its grammar into token records and turns the records into pieces.
#include "labels/CLabelSplitter.h"

#include "labels/grammars/CDialogGrammar.h"
#include "labels/grammars/CMenuGrammar.h"
#include "labels/grammars/CStringGrammar.h"

namespace markup {

namespace {

// The grammars hold no state of their own, so one of each serves every
// label on every thread.
const CLabelGrammar* GrammarOf(std::int16_t kind) {
  static const CStringGrammar kString;
  static const CMenuGrammar kMenu;
  static const CDialogGrammar kDialog;
  switch (kind) {
    case kGrammarString: return &kString;
    case kGrammarMenu: return &kMenu;
    case kGrammarDialog: return &kDialog;
    default: return nullptr;
  }
}

}  // namespace

frame::HRESULT CLabelSplitter::SetGrammar(std::int16_t kind) {
  if (kind != kGrammarString && kind != kGrammarMenu && kind != kGrammarDialog) return frame::E_FAIL;
  kind_ = kind;
  return frame::S_OK;
}

void CLabelSplitter::SplitLabel(const std::u16string& label, TokenRecordList& records) {
  // The grammar serves one label: the next label needs its own SetGrammar.
  const CLabelGrammar* grammar = GrammarOf(kind_);
  kind_ = 0;
  if (grammar) grammar->Split(label, records);
}

void CLabelSplitter::SplitLabel(std::u16string_view label, TokenViewList& tokens) {
  const CLabelGrammar* grammar = GrammarOf(kind_);
  kind_ = 0;
  if (grammar) grammar->Split(label, tokens);
}

}  // namespace markup
