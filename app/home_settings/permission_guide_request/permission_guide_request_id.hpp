#pragma once
// One permission guide request: a new request replaces the running one, and work stamped with an older
// request is recognised as stale.
#include <cstddef>
#include <functional>

#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct PermissionGuideRequestID : foundation::TypedID<PermissionGuideRequestID, foundation::Uuid> {
  static PermissionGuideRequestID random() { return {foundation::Uuid::random()}; }
};

}  // namespace wayfern
