#pragma once
// On which display an activated application's relevant window lies, as the activation display resolver
// reads it from the on-screen window order, and why a reading could not be made.
#include <cstdint>
#include <variant>

#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_APPLICATION_ACTIVATION_DISPLAY_RESOLUTION_FAILURE_CASES \
  ((windowOrder, OnScreenWindowOrderingFailure))                         \
  ((topology, DisplayTopologyError))                                     \
  ((geometry, WindowGeometryNormalizationError))

// Thrown by the resolver: the window order query, the topology read, or placing the window on a display failed.
class CompanionApplicationActivationDisplayResolutionFailure {
 public:
  using Payload = std::variant<OnScreenWindowOrderingFailure, DisplayTopologyError, WindowGeometryNormalizationError>;
  FOUNDATION_FAILURE_CASES(CompanionApplicationActivationDisplayResolutionFailure,
                           COMPANION_APPLICATION_ACTIVATION_DISPLAY_RESOLUTION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

struct CompanionApplicationActivationDisplayUnavailableReason {
  // The process has no eligible window in the on-screen order.
  OBSERVATION_CASE(noEligibleWindow, std::int32_t processID = 0;);
  // The given window is not an eligible window of the on-screen order.
  OBSERVATION_CASE(windowNotEligible, WindowIdentity identity;);
  // Set by the coordinator when the resolver failed; never returned by the resolver.
  OBSERVATION_CASE(resolutionFailed, CompanionApplicationActivationDisplayResolutionFailure failure;);
  OBSERVATION_CASES(CompanionApplicationActivationDisplayUnavailableReason, noEligibleWindow, windowNotEligible,
                    resolutionFailed);
};

// Both cases carry the evidence of the window order snapshot they were read from.
struct CompanionApplicationActivationDisplayReading {
  OBSERVATION_CASE(available, std::uint32_t displayID = 0; WindowEvidence evidence;);
  OBSERVATION_CASE(unavailable, CompanionApplicationActivationDisplayUnavailableReason reason;
                   WindowEvidence evidence;);
  OBSERVATION_CASES(CompanionApplicationActivationDisplayReading, available, unavailable);
};

}  // namespace wayfern
