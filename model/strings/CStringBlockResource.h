// The model of one string table block: sixteen consecutive string identifiers.
#pragma once

#include "model/CResource.h"

namespace model {

class CStringBlockResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::StringTable; }
  int Accept(CResourceVisitor& visitor) override;

};

}  // namespace model
