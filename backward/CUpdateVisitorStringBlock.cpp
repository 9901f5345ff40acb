#include "backward/CUpdateVisitor.h"
#include "model/strings/CStringBlockResource.h"

namespace backward {

int CUpdateVisitor::VisitStringBlock(model::CStringBlockResource&) {
  ResetContext();
  return 0;
}

}  // namespace backward
