#pragma once
// The resolution controller's guard: whether one of the resolver's events may follow the current state,
// and the state it leads to. An event for another selection must move the selection cursor forwards,
// every new evaluation the evaluation cursor; an outcome must name the evaluation, selection and trigger
// of the `evaluating` state it ends. A refused event changes nothing.
#include <expected>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"

namespace wayfern {

struct MascotTargetResolutionTransitions {
  MascotTargetResolutionState state = MascotTargetResolutionState::idle{};
  MascotSelectionCursor selectionCursor;
  MascotTargetEvaluationCursor evaluationCursor;

  // Applies a state-changing event (not an incident: incidents change no state and are a misuse here).
  // The cursors move only when an `evaluating` event is accepted.
  std::expected<void, MascotTargetResolutionTransitionFailure> apply(const MascotTargetResolutionEvent& event);
};

}  // namespace wayfern
