// The process-wide dialog init registry.
#include "model/dlginit/CDlgInitRegistry.h"

#include "platform/CodePages.h"

namespace model {

// Keeps one table per identifier text for the whole process and answers item queries from it. A
// query through Items() also leaves the table's language and code page in the registry, where
// ItemTexts() picks up the code page to widen the strings.
CDlgInitRegistry& CDlgInitRegistry::Instance() {
  static CDlgInitRegistry registry;
  return registry;
}

void CDlgInitRegistry::Register(const std::string& identifierText, CDlgInitTable table) {
  tables_.insert_or_assign(identifierText, std::move(table));
}

CDlgInitTable* CDlgInitRegistry::Find(const std::string& identifierText) {
  auto it = tables_.find(identifierText);
  return it == tables_.end() ? nullptr : &it->second;
}

std::vector<std::string> CDlgInitRegistry::Items(const std::string& identifierText, std::uint16_t controlId) {
  const CDlgInitTable* table = Find(identifierText);
  if (!table) return {};
  language_ = table->language;
  return table->Items(controlId);
}

std::vector<std::u16string> CDlgInitRegistry::ItemTexts(const std::string& identifierText, std::uint16_t controlId) {
  const CDlgInitTable* table = Find(identifierText);
  if (!table) return {};
  language_ = table->language;
  // The code page is the asked table's own: a binary's dialogs may stand in
  // languages of different code pages. A language without a usable one
  // converts with the process's ANSI code page, as the image reader does.
  const std::uint32_t codePage =
      platform::CodePages::IsValidCodePage(table->codePage) ? table->codePage : platform::CodePages::kAnsi;
  std::vector<std::u16string> texts;
  for (const std::string& item : table->Items(controlId))
    texts.push_back(platform::CodePages::ToWide(codePage, item).value_or(std::u16string()));
  return texts;
}

void CDlgInitRegistry::SetItems(const std::string& identifierText, std::uint16_t controlId,
                                std::vector<std::string> items) {
  if (CDlgInitTable* table = Find(identifierText)) table->SetItems(controlId, std::move(items));
}

void CDlgInitRegistry::Clear() {
  tables_.clear();
  language_ = 0;
}

}  // namespace model
