#include "model/dlginit/CDlgInitResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CDlgInitResource::Accept(CResourceVisitor& visitor) { return visitor.VisitDlgInit(*this); }

}  // namespace model
