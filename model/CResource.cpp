/*
 * Supplies the do-nothing defaults that a kind class overrides where needed.
 */
#include "model/CResource.h"

namespace model {

int CResource::Accept(CResourceVisitor&) {
  return 0;
}

void CResource::CopyTranslation(CResource&) {}

}  // namespace model
