#pragma once
// One permission guide request: a new request replaces the running one, and work stamped with an older
// request is recognised as stale.
#include <cstddef>
#include <functional>

#include "foundation/text/uuid.hpp"

namespace wayfern {

struct PermissionGuideRequestID {
  foundation::Uuid rawValue;

  static PermissionGuideRequestID random() { return {foundation::Uuid::random()}; }
  friend bool operator==(const PermissionGuideRequestID&, const PermissionGuideRequestID&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::PermissionGuideRequestID> {
  std::size_t operator()(const wayfern::PermissionGuideRequestID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
