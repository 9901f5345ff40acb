// gettext PO and POT files of a bilingual document: one entry per segment,
// msgctxt its identifier, msgid its label as the binary holds it.
#pragma once

#include <string>
#include <string_view>

#include "exchange/CTranslationImport.h"
#include "exchange/Xliff.h"
#include "host/document/CBilingualDocument.h"

namespace exchange {

/// The PO file; a template (POT) has every msgstr empty. Throws
/// CExchangeError for a text PO cannot carry (an unpaired surrogate).
std::string WritePo(const host::CBilingualDocument& document, const ExchangeHeader& header, bool asTemplate);

struct PoReadCounts {
  /// Entries left out because they are marked fuzzy.
  std::size_t fuzzySkipped = 0;
};

/// Reads a PO file into `import`; fuzzy entries only with `takeFuzzy` (and
/// then marked for review). Throws CExchangeError with the line for a
/// malformed file or an entry whose msgid is not the document's source.
PoReadCounts ReadPo(std::string_view bytes, const std::string& fileName, bool takeFuzzy, CTranslationImport& import);

}  // namespace exchange
