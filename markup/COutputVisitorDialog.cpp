#include "markup/COutputVisitor.h"
#include "model/dialogs/CDialogResource.h"

namespace markup {

int COutputVisitor::VisitDialog(model::CDialogResource&) { return 0; }

}  // namespace markup
