#include "model/menus/CMenuResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CMenuResource::Accept(CResourceVisitor& visitor) { return visitor.VisitMenu(*this); }

}  // namespace model
