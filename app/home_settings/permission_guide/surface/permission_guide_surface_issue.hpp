#pragma once
// Why a guide request failed, as its surface keeps it until the request ends or another begins.
#include <variant>

#include "app/home_settings/permission_guide/placement/permission_guide_placement_policy.hpp"
#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_failure.hpp"
#include "app/home_settings/permission_guide/presenting/permission_guide_presentation_failure.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_surface_transition_error.hpp"
#include "app/shared_values/surface_attachment_error.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct PermissionGuideSurfaceIssue {
  OBSERVATION_CASE(observation, WindowObservationControllerFailure failure;);
  OBSERVATION_CASE(transition, PermissionGuideSurfaceTransitionError error;);
  OBSERVATION_CASE(attachment, SurfaceAttachmentError error;);
  OBSERVATION_CASE(commandOrder, SurfaceCommandOrderError error;);
  OBSERVATION_CASE(snapshotPolicy, PermissionGuideSnapshotPresentationFailure failure;);
  OBSERVATION_CASE(placement, PermissionGuidePlacementFailure failure;);
  OBSERVATION_CASE(presentation, PermissionGuidePresentationFailure failure;);
  OBSERVATION_CASES(PermissionGuideSurfaceIssue, observation, transition, attachment, commandOrder, snapshotPolicy,
                    placement, presentation);
};

}  // namespace wayfern
