// XLIFF 2.0 and 1.2 files of a bilingual document, for CAT tools: one unit
// per segment, named by its identifier; placeholders, escapes and the other
// codes as protected <ph> elements; the hotkey marker in the text.
#pragma once

#include <string>
#include <string_view>

#include "exchange/CTranslationImport.h"
#include "host/document/CBilingualDocument.h"

namespace exchange {

enum class XliffVersion { k12, k20 };

struct ExchangeHeader {
  /// The file the document was made from, as the exchange file names it.
  std::string original;
  /// BCP 47 tags ("en-US"); the target may be empty.
  std::string sourceLanguage, targetLanguage;
};

/// The XLIFF file. Throws CExchangeError when a text holds a character XML
/// cannot carry.
std::string WriteXliff(const host::CBilingualDocument& document, XliffVersion version, const ExchangeHeader& header);

/// Reads an XLIFF file of either version into `import`. Throws
/// CExchangeError (host::CDocumentError for XML that is not well-formed)
/// for a unit whose source is not the document's, a target that lacks or
/// repeats a code of the source or has one the source lacks.
void ReadXliff(std::string_view bytes, const std::string& fileName, CTranslationImport& import);

}  // namespace exchange
