#pragma once
// How one window observation source is configured into a controller.
#include <chrono>
#include <memory>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// `required`: the controller cannot run without it. `supplementary`: the controller runs on without it.
FOUNDATION_NAMED_ENUM(WindowObservationSourceRequirement, required, supplementary);

struct WindowObservationSourceConfiguration {
  std::shared_ptr<WindowObservationSource> source;
  WindowObservationSourceRequirement requirement = WindowObservationSourceRequirement::required;
};

struct WindowObservationSourceConfigurationFailure {
  OBSERVATION_CASE(nonPositiveSamplingInterval, std::chrono::nanoseconds interval{};);
  OBSERVATION_CASE(nonPositiveNotificationCoalescingInterval, std::chrono::nanoseconds interval{};);
  OBSERVATION_CASES(WindowObservationSourceConfigurationFailure, nonPositiveSamplingInterval,
                    nonPositiveNotificationCoalescingInterval);
};

}  // namespace wayfern
