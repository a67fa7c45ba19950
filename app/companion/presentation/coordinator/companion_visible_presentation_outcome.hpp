#pragma once
// What asking for a visible presentation of the panel did.
#include <variant>

#include "app/companion/presentation/decisions/companion_desktop_presentation_gate_decision.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionVisiblePresentationOutcome {
  // Nothing was issued: the panel still sits in a full-screen tile, whose exit owns the next step.
  OBSERVATION_CASE(deferredForFullscreenExit, CompanionDesktopPresentationGateDecision decision =
                                                  CompanionDesktopPresentationGateDecision::proceed{};);
  // The directive was applied and the panel is visible.
  OBSERVATION_CASE(presented, );
  OBSERVATION_CASES(CompanionVisiblePresentationOutcome, deferredForFullscreenExit, presented);
};

}  // namespace wayfern
