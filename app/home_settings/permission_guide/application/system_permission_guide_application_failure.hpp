#pragma once
// Why the permission guide could not be composed, or could not run for one request.
#include <variant>

#include "app/home_settings/permission_guide/coordinator/permission_guide_presentation_completion.hpp"
#include "app/home_settings/permission_guide/placement/permission_guide_placement_configuration.hpp"
#include "app/home_settings/system_permissions/macos_system_settings_window_resolution_failure.hpp"
#include "app/home_settings/system_permissions/macos_system_settings_window_resolver_configuration.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"

namespace wayfern {

struct SystemPermissionGuideApplicationFailure {
  // At composition.
  OBSERVATION_CASE(resolverConfiguration, MacOSSystemSettingsWindowResolverConfigurationFailure failure;);
  OBSERVATION_CASE(placementConfiguration, PermissionGuidePlacementConfigurationFailure failure;);
  // For one request.
  OBSERVATION_CASE(targetResolution, MacOSSystemSettingsWindowResolutionFailure failure;);
  OBSERVATION_CASE(observationController, WindowObservationControllerCreationFailure failure;);
  OBSERVATION_CASE(coordinatorStart, PermissionGuidePresentationCoordinatorFailure failure;);
  OBSERVATION_CASES(SystemPermissionGuideApplicationFailure, resolverConfiguration, placementConfiguration,
                    targetResolution, observationController, coordinatorStart);
};

}  // namespace wayfern
