#pragma once
// What keeping a visible desktop panel in place decides from one on-screen order: where the panel and its
// target stand, whether an ordinary window of the user covers the target, which level the panel takes and
// whether it must be ordered again. No window is touched here.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>

#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/model/presentation/companion_window_ordering_failure.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

struct CompanionWindowOrderPlaces {
  OnScreenWindowCandidate panel;
  OnScreenWindowCandidate target;
};

// The first candidates of the panel (its window number, this process) and of the target. A window number
// below 1 is `invalidPanelWindowID`; a missing one `panelMissing` or `targetMissing` with its identity.
std::expected<CompanionWindowOrderPlaces, CompanionWindowOrderingFailure> locateInWindowOrder(
    const OnScreenWindowOrderSnapshot& snapshot, std::int64_t panelWindowNumber, std::int32_t ownProcessID,
    WindowIdentity target);

// The window numbers of the ordinary windows on the user's desktops; none when they cannot be read.
using CompanionOrdinaryWindowNumbers = std::function<std::optional<std::set<std::uint32_t>>()>;

// Whether the target is covered after this order: kept as `current` while its application is inactive;
// otherwise true exactly when a window in front of it on its layer that overlaps the target or the panel
// is an ordinary one. The numbers are read only when such a window exists; a failed read is
// `ordinaryWindowClassificationUnavailable`.
std::expected<bool, CompanionWindowOrderingFailure> targetOcclusionAfter(
    CompanionTargetApplicationState state, bool current, const CompanionWindowOrderPlaces& places,
    const OnScreenWindowOrderSnapshot& snapshot, const CompanionOrdinaryWindowNumbers& ordinaryWindowNumbers);

// Floating above everything while the target's application is active and nothing covers the target;
// normal, directly above the target, otherwise.
constexpr std::int64_t expectedDesktopPanelLevel(CompanionTargetApplicationState state, bool targetIsOccluded) {
  return state == CompanionTargetApplicationState::active && !targetIsOccluded ? platform::kFloatingWindowLevel
                                                                               : platform::kNormalWindowLevel;
}

// Nothing stands between them: the target is the panel's next candidate.
constexpr bool isDirectlyInFrontOfTarget(const CompanionWindowOrderPlaces& places) {
  return places.target.orderIndex == places.panel.orderIndex + 1;
}

struct CompanionDesktopOrderStep {
  bool setsLevel = false;
  bool reorders = false;
  friend bool operator==(const CompanionDesktopOrderStep&, const CompanionDesktopOrderStep&) = default;
};

// The level is set when it differs; a panel at the normal level is ordered above the target when it just
// took that level or does not stand directly in front of the target.
CompanionDesktopOrderStep decideDesktopOrderStep(std::int64_t levelBefore, std::int64_t expectedLevel,
                                                 const CompanionWindowOrderPlaces& places);

// What re-asserting the desktop presentation did; `applied` false when there was nothing to re-assert.
struct CompanionDesktopReassertionOutcome {
  bool applied = false;
  bool frameReapplied = false;
  bool levelChanged = false;
  bool reordered = false;
  friend bool operator==(const CompanionDesktopReassertionOutcome&, const CompanionDesktopReassertionOutcome&) = default;
};

}  // namespace wayfern
