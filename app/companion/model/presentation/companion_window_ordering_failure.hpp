#pragma once
// Failures of ordering the companion panel directly in front of its target through the window server.
#include <cstdint>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct CompanionWindowOrderingFailure {
  OBSERVATION_CASE(query, OnScreenWindowOrderingFailure failure;);
  OBSERVATION_CASE(panelMissing, WindowIdentity identity;);
  OBSERVATION_CASE(targetMissing, WindowIdentity identity;);
  // After ordering, the two order indices do not show the panel in front of the target.
  OBSERVATION_CASE(postconditionMismatch, std::int64_t panelOrderIndex = 0; std::int64_t targetOrderIndex = 0;);
  OBSERVATION_CASE(invalidPanelWindowID, std::int64_t windowID = 0;);
  OBSERVATION_CASE(invalidTargetWindowID, std::uint32_t windowID = 0;);
  OBSERVATION_CASE(orderRejected, std::int32_t code = 0;);
  OBSERVATION_CASE(ordinaryWindowClassificationUnavailable, );
  OBSERVATION_CASE(skyLightFrameworkUnavailable, );
  OBSERVATION_CASE(mainConnectionFunctionUnavailable, );
  OBSERVATION_CASE(orderWindowFunctionUnavailable, );
  OBSERVATION_CASE(mainConnectionUnavailable, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionWindowOrderingFailure, query, panelMissing, targetMissing,
                                postconditionMismatch, invalidPanelWindowID, invalidTargetWindowID, orderRejected,
                                ordinaryWindowClassificationUnavailable, skyLightFrameworkUnavailable,
                                mainConnectionFunctionUnavailable, orderWindowFunctionUnavailable,
                                mainConnectionUnavailable);
};

}  // namespace wayfern
