#pragma once
// The coordinator's record of where the window of the last application activation lies relative to the
// display of the companion's last placement.
#include <cstdint>
#include <variant>

#include "app/companion/presentation/activation_display/companion_application_activation_display_reading.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionApplicationActivationDisplayScope {
  // The activated window lies on another display than the companion's last placement.
  OBSERVATION_CASE(otherDisplay, std::uint32_t displayID = 0;);
  // No display could be named.
  OBSERVATION_CASE(unavailable, CompanionApplicationActivationDisplayUnavailableReason reason;);
  // A resolution is under way, or none was made.
  OBSERVATION_CASE(unresolved, );
  // The activated window lies on the display of the companion's last placement.
  OBSERVATION_CASE(companionDisplay, );
  OBSERVATION_CASES(CompanionApplicationActivationDisplayScope, otherDisplay, unavailable, unresolved,
                    companionDisplay);
};

}  // namespace wayfern
