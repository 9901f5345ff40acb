#include "backward/CUpdateVisitor.h"
#include "model/dialogs/CDialogResource.h"

namespace backward {

int CUpdateVisitor::VisitDialog(model::CDialogResource&) {
  ResetContext();
  return 0;
}

}  // namespace backward
