#pragma once
// How one presentation of the permission guide ended, told once to the guide's owner, and the failures
// that end one.
#include <variant>

#include "app/home_settings/permission_guide/placement/permission_guide_placement_policy.hpp"
#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_failure.hpp"
#include "app/home_settings/permission_guide/presenting/permission_guide_presentation_failure.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_surface_transition_error.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct PermissionGuidePresentationCoordinatorFailure {
  OBSERVATION_CASE(observationStart, WindowObservationControllerFailure failure;);
  OBSERVATION_CASE(surface, PermissionGuideSurfaceTransitionError error;);
  OBSERVATION_CASE(snapshotPolicy, PermissionGuideSnapshotPresentationFailure failure;);
  OBSERVATION_CASE(placement, PermissionGuidePlacementFailure failure;);
  OBSERVATION_CASE(presentation, PermissionGuidePresentationFailure failure;);
  OBSERVATION_CASE(alreadyStarted, );
  OBSERVATION_CASE(observationEndedUnexpectedly, );
  OBSERVATION_CASES(PermissionGuidePresentationCoordinatorFailure, observationStart, surface, snapshotPolicy, placement,
                    presentation, alreadyStarted, observationEndedUnexpectedly);
};

struct PermissionGuidePresentationCompletion {
  OBSERVATION_CASE(failed, PermissionGuidePresentationCoordinatorFailure failure;);
  OBSERVATION_CASE(userDismissed, );
  OBSERVATION_CASE(permissionGranted, );
  OBSERVATION_CASE(replaced, );
  OBSERVATION_CASE(targetClosed, );
  OBSERVATION_CASE(targetProcessTerminated, );
  OBSERVATION_CASE(applicationTerminated, );
  OBSERVATION_CASES(PermissionGuidePresentationCompletion, failed, userDismissed, permissionGranted, replaced,
                    targetClosed, targetProcessTerminated, applicationTerminated);
};

}  // namespace wayfern
