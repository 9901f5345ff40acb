#include "model/versioninfo/CVersionInfoResource.h"

#include "model/CResourceVisitor.h"

namespace model {

int CVersionInfoResource::Accept(CResourceVisitor& visitor) { return visitor.VisitVersionInfo(*this); }

}  // namespace model
