#include "model/dialogs/CDialogResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CDialogResource::Accept(CResourceVisitor& visitor) { return visitor.VisitDialog(*this); }

}  // namespace model
