// The model of one dialog template.
#pragma once

#include "model/CResource.h"

namespace model {

class CDialogResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::Dialog; }
  int Accept(CResourceVisitor& visitor) override;

};

}  // namespace model
