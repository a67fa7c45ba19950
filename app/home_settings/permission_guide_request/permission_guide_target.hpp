#pragma once
// What the guide panel is attached to: the request it serves and the settings window snapshot its
// current placement was computed from.
#include "app/home_settings/permission_guide_request/permission_guide_request_id.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct PermissionGuideTarget {
  PermissionGuideRequestID requestID;
  WindowSnapshotToken snapshotToken;

  static constexpr AttachedSurfaceKind attachedSurfaceKind = AttachedSurfaceKind::permissionGuide;
  // The request owns the context and the observation run is the activation within it. Nothing of the
  // guide reads it; it only has to tell one request's observation run from another.
  SurfaceTargetContextID targetContextID() const {
    return {requestID.rawValue, snapshotToken.observationID.rawValue};
  }
  friend bool operator==(const PermissionGuideTarget&, const PermissionGuideTarget&) = default;
};

static_assert(SurfaceDirectiveTarget<PermissionGuideTarget>);

}  // namespace wayfern
