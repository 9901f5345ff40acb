#include "markup/CLabelSplitter.h"

namespace markup {

frame::HRESULT CLabelSplitter::SetGrammar(std::int16_t kind) {
  if (kind != kGrammarString && kind != kGrammarMenu && kind != kGrammarDialog) return frame::E_FAIL;
  kind_ = kind;
  return frame::S_OK;
}

void CLabelSplitter::SplitLabel(const std::u16string&, TokenRecordList&) { kind_ = 0; }

}  // namespace markup
