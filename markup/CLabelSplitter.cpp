// The label splitter: each kind's model prepares a label, splits it here
// with its grammar into token records and turns the records into pieces.
#include "markup/CLabelSplitter.h"

#include <memory>

#include "markup/grammars/CDialogGrammar.h"
#include "markup/grammars/CMenuGrammar.h"
#include "markup/grammars/CStringGrammar.h"

namespace markup {

namespace {

std::unique_ptr<CLabelGrammar> MakeGrammar(std::int16_t kind) {
  switch (kind) {
    case kGrammarString: return std::make_unique<CStringGrammar>();
    case kGrammarMenu: return std::make_unique<CMenuGrammar>();
    case kGrammarDialog: return std::make_unique<CDialogGrammar>();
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
  const std::unique_ptr<CLabelGrammar> grammar = MakeGrammar(kind_);
  kind_ = 0;
  if (grammar) grammar->Split(label, records);
}

}  // namespace markup
