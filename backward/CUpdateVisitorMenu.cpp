#include "backward/CUpdateVisitor.h"
#include "model/menus/CMenuResource.h"

namespace backward {

int CUpdateVisitor::VisitMenu(model::CMenuResource&) {
  ResetContext();
  return 0;
}

}  // namespace backward
