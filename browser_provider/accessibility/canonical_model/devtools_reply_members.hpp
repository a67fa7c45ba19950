#pragma once
// Shape checks the readers of DevTools replies share.
#include "foundation/json/json.hpp"

namespace browser_provider {

// An object with at least one member; DevTools never sends an empty one where a record is due.
inline bool isNonEmptyObject(const foundation::Json* value) {
  return value != nullptr && value->ifObject() != nullptr && !value->ifObject()->empty();
}

}  // namespace browser_provider
