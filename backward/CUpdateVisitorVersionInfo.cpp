#include "backward/CUpdateVisitor.h"
#include "model/versioninfo/CVersionInfoResource.h"

namespace backward {

int CUpdateVisitor::VisitVersionInfo(model::CVersionInfoResource&) {
  ResetContext();
  return 0;
}

}  // namespace backward
