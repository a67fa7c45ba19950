#pragma once
// Why the guide's surface refused an operation: the request is not the one it targets or was used
// before, the snapshot belongs to another window, run or older state, or no directive could be made.
#include <cstdint>
#include <variant>

#include "app/home_settings/permission_guide_request/permission_guide_request_id.hpp"
#include "app/shared_values/surface_attachment_error.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(PermissionGuideTargetPhase, inactive, targeted, failed);

// The operation an error refers to.
FOUNDATION_NAMED_ENUM(PermissionGuideTransitionEvent, targetUpdate, end, failure);

struct PermissionGuideSurfaceTransitionError {
  OBSERVATION_CASE(requestReused, PermissionGuideRequestID requestID;);
  OBSERVATION_CASE(requestMismatch, PermissionGuideTransitionEvent event = PermissionGuideTransitionEvent::end;
                   PermissionGuideRequestID expected; PermissionGuideRequestID actual;);
  OBSERVATION_CASE(eventNotExpected, PermissionGuideTransitionEvent event = PermissionGuideTransitionEvent::end;
                   PermissionGuideRequestID requestID;
                   PermissionGuideTargetPhase phase = PermissionGuideTargetPhase::inactive;);
  OBSERVATION_CASE(targetIdentityChanged, PermissionGuideRequestID requestID; WindowIdentity expected;
                   WindowIdentity actual;);
  OBSERVATION_CASE(observationScopeChanged, PermissionGuideRequestID requestID; WindowIdentity identity;
                   WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(snapshotRevisionRegressed, PermissionGuideRequestID requestID; WindowIdentity identity;
                   std::uint64_t current = 0; std::uint64_t actual = 0;);
  OBSERVATION_CASE(commandOrder, SurfaceCommandOrderError error;);
  OBSERVATION_CASE(attachment, SurfaceAttachmentError error;);
  OBSERVATION_CASES(PermissionGuideSurfaceTransitionError, requestReused, requestMismatch, eventNotExpected,
                    targetIdentityChanged, observationScopeChanged, snapshotRevisionRegressed, commandOrder,
                    attachment);
};

}  // namespace wayfern
