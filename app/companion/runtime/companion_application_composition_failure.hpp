#pragma once
// Why the companion layer cannot run in this application run: its files have no place, the window
// observation controllers cannot be built, or the panel's placement constants were refused. The
// application then runs without companions.
#include <string>
#include <variant>

#include "app/companion/bindings/macos_companion_storage_location_failure.hpp"
#include "app/companion/desktop/companion_placement_configuration.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_APPLICATION_COMPOSITION_FAILURE_CASES         \
  ((storageLocation, MacOSCompanionStorageLocationFailure))     \
  ((observationFactory, WindowObservationControllerCreationFailure)) \
  ((placementConfiguration, CompanionPlacementConfigurationFailure))

class CompanionApplicationCompositionFailure {
 public:
  using Payload = std::variant<MacOSCompanionStorageLocationFailure, WindowObservationControllerCreationFailure,
                               CompanionPlacementConfigurationFailure>;
  FOUNDATION_FAILURE_CASES(CompanionApplicationCompositionFailure, COMPANION_APPLICATION_COMPOSITION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  // The case and what it carries, for the application's list of unavailable services:
  // "storageLocation: corvaneEnvironmentMissing".
  std::string describe() const;
};

}  // namespace wayfern
