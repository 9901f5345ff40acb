// Version information → markup: the "versioninfo" group and one line per
// translatable value, laid out like the strings of a string table.
#include "markup/COutputVisitor.h"
#include "model/versioninfo/CVersionInfoResource.h"

namespace markup {

int COutputVisitor::VisitVersionInfo(model::CVersionInfoResource& resource) {
  BeginVisit(Group::VersionInfo, !resource.fields.empty());
  for (const model::VersionField& field : resource.fields) {
    SendIndent(2);
    SendPieces(field.pieces);
    SendNewline();
  }
  EndVisit(Group::VersionInfo);
  return 0;
}

}  // namespace markup
