// Creation of the model object of a resource kind.
#pragma once

#include <memory>

#include "model/CResource.h"

namespace model {

/// True for the five kinds that hold texts.
bool IsTranslatableKind(std::uint16_t type);

/// A fresh model of `kind`; nullptr for a kind that holds no texts.
std::unique_ptr<CResource> CreateResource(ResourceKind kind);

/// A fresh model of the same kind carrying only `resource`'s identity
/// fields (language, identifier, size, flags), without its content.
std::unique_ptr<CResource> WithIdentityOnly(const CResource& resource);

}  // namespace model
