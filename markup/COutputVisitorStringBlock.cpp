// The markup of a string table block: one line per non-empty string, the
// string's element indented by two tabs inside the stringtable group.
#include "markup/COutputVisitor.h"
#include "model/strings/CStringBlockResource.h"

namespace markup {

int COutputVisitor::VisitStringBlock(model::CStringBlockResource& resource) {
  // A tap takes the tags alone.
  if (tap_)
    resource.EnsureTags();
  else
    resource.EnsureEntries();
  BeginVisit(Group::StringTables, !resource.entries.empty());
  for (const model::CStringBlockResource::Entry& entry : resource.entries) {
    SendIndent(2);
    SendPieces(entry.pieces);
    SendNewline();
  }
  EndVisit(Group::StringTables);
  return 0;
}

}  // namespace markup
