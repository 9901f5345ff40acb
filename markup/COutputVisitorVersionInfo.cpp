#include "markup/COutputVisitor.h"
#include "model/versioninfo/CVersionInfoResource.h"

namespace markup {

int COutputVisitor::VisitVersionInfo(model::CVersionInfoResource&) { return 0; }

}  // namespace markup
