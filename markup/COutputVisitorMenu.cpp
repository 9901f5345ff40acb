#include "markup/COutputVisitor.h"
#include "model/menus/CMenuResource.h"

namespace markup {

int COutputVisitor::VisitMenu(model::CMenuResource&) { return 0; }

}  // namespace markup
