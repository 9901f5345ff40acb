#include "markup/COutputVisitor.h"
#include "model/strings/CStringBlockResource.h"

namespace markup {

int COutputVisitor::VisitStringBlock(model::CStringBlockResource&) { return 0; }

}  // namespace markup
