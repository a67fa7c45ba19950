#pragma once
// Holding the companion where it is while its target's desktop moves between spaces: from the first
// snapshot that shows the transition while the panel is visible until one shows a stable space, a live
// window and a window-server frame observed after the last transition.
#include <chrono>
#include <cstdint>
#include <optional>

#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct CompanionSpacePresentationSuppression {
  // displayID: the display of the last placement; beganAtRevision: the snapshot that began it. Neither
  // changes while the suppression lasts.
  OBSERVATION_CASE(active, std::uint32_t displayID = 0; std::uint64_t beganAtRevision = 0;
                   std::chrono::system_clock::time_point latestTransitionObservedAt;);
  OBSERVATION_CASE(inactive, );
  OBSERVATION_CASES(CompanionSpacePresentationSuppression, active, inactive);
};

// What the next snapshot does to an active suppression.
struct CompanionSpaceSuppressionContinuation {
  // The transition goes on: the suppression with the later transition time; not presented.
  OBSERVATION_CASE(extended, CompanionSpacePresentationSuppression::active suppression;);
  // Not settled yet; not presented.
  OBSERVATION_CASE(held, );
  // Over: the geometry fusion starts afresh and the snapshot goes on to the policy. A press kept meanwhile
  // is applied when the target came back windowed in desktop mode, and dropped otherwise (also when the
  // window was minimized, closed or its process ended, so the policy can hide the companion).
  OBSERVATION_CASE(ended, bool appliesDeferredPointerInteraction = false;);
  OBSERVATION_CASES(CompanionSpaceSuppressionContinuation, extended, held, ended);
};

// The newest display-system time of a known transitioning space phase; none for any other phase.
std::optional<std::chrono::system_clock::time_point> latestSpaceTransitionObservation(const WindowSnapshot& snapshot);

// The known geometry when the window is known on screen and that geometry has window-server evidence
// strictly later than `after`.
std::optional<WindowGeometry> windowServerGeometryObservedAfter(const WindowSnapshot& snapshot,
                                                                std::chrono::system_clock::time_point after);

// The suppression a snapshot begins: only one showing a transition while the panel is visible and after a
// placement chose a display, whichever way it chose it.
std::optional<CompanionSpacePresentationSuppression::active> beginningSpacePresentationSuppression(
    const WindowSnapshot& snapshot, bool isPresentationVisible,
    const std::optional<CompanionPlacementDisplayBoundary>& lastPlacementDisplayBoundary);

CompanionSpaceSuppressionContinuation continuingSpacePresentationSuppression(
    const WindowSnapshot& snapshot, const CompanionSpacePresentationSuppression::active& suppression,
    std::optional<CompanionPresentationMode> currentPresentationMode);

}  // namespace wayfern
