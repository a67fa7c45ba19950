#include "app/companion/runtime/companion_application_composition_failure.hpp"

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionApplicationCompositionFailure, COMPANION_APPLICATION_COMPOSITION_FAILURE_CASES);

namespace {

std::string describePayload(const MacOSCompanionStorageLocationFailure& failure) { return failure.plainText(); }
std::string describePayload(const CompanionPlacementConfigurationFailure& failure) { return failure.describe(); }
std::string describePayload(const WindowObservationControllerCreationFailure& failure) {
  const auto& configuration = std::get<WindowObservationControllerCreationFailure::sourceConfiguration>(failure.value);
  const char* interval =
      std::holds_alternative<WindowObservationSourceConfigurationFailure::nonPositiveSamplingInterval>(
          configuration.failure.value)
          ? "nonPositiveSamplingInterval"
          : "nonPositiveNotificationCoalescingInterval";
  return std::string("sourceConfiguration(") + std::string(foundation::caseName(configuration.source)) + ", " +
         interval + ")";
}

}  // namespace

std::string CompanionApplicationCompositionFailure::describe() const {
  return std::string(code()) + ": " + std::visit([](const auto& failure) { return describePayload(failure); }, payload());
}

}  // namespace wayfern
