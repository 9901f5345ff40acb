#include "model/strings/CStringBlockResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CStringBlockResource::Accept(CResourceVisitor& visitor) { return visitor.VisitStringBlock(*this); }

}  // namespace model
