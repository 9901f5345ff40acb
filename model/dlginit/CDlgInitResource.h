// The model of one dialog init resource: the initial items of a dialog's combo and list boxes.
#pragma once

#include "model/CResource.h"

namespace model {

class CDlgInitResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::DialogInit; }
  int Accept(CResourceVisitor& visitor) override;

};

}  // namespace model
