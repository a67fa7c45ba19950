#include "app/companion/model/presentation/companion_desktop_reassertion_rules.hpp"

#include <algorithm>
#include <limits>

#include "app/companion/model/presentation/find_occluding_windows.hpp"

namespace wayfern {
namespace {

const OnScreenWindowCandidate* firstWithIdentity(const OnScreenWindowOrderSnapshot& snapshot, WindowIdentity identity) {
  const auto found = std::ranges::find(snapshot.candidates, identity, &OnScreenWindowCandidate::identity);
  return found == snapshot.candidates.end() ? nullptr : &*found;
}

}  // namespace

std::expected<CompanionWindowOrderPlaces, CompanionWindowOrderingFailure> locateInWindowOrder(
    const OnScreenWindowOrderSnapshot& snapshot, std::int64_t panelWindowNumber, std::int32_t ownProcessID,
    WindowIdentity target) {
  if (panelWindowNumber < 1 || panelWindowNumber > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(CompanionWindowOrderingFailure::invalidPanelWindowID{panelWindowNumber});
  }
  const WindowIdentity panelIdentity{static_cast<std::uint32_t>(panelWindowNumber), ownProcessID};
  const auto* panel = firstWithIdentity(snapshot, panelIdentity);
  if (panel == nullptr) return std::unexpected(CompanionWindowOrderingFailure::panelMissing{panelIdentity});
  const auto* targetCandidate = firstWithIdentity(snapshot, target);
  if (targetCandidate == nullptr) return std::unexpected(CompanionWindowOrderingFailure::targetMissing{target});
  return CompanionWindowOrderPlaces{*panel, *targetCandidate};
}

std::expected<bool, CompanionWindowOrderingFailure> targetOcclusionAfter(
    CompanionTargetApplicationState state, bool current, const CompanionWindowOrderPlaces& places,
    const OnScreenWindowOrderSnapshot& snapshot, const CompanionOrdinaryWindowNumbers& ordinaryWindowNumbers) {
  if (state == CompanionTargetApplicationState::inactive) return current;
  const auto covering = findOccludingWindows(places.target, places.panel, snapshot.candidates);
  if (covering.empty()) return false;
  const auto ordinary = ordinaryWindowNumbers();
  if (!ordinary) return std::unexpected(CompanionWindowOrderingFailure::ordinaryWindowClassificationUnavailable{});
  return std::ranges::any_of(covering, [&](const OnScreenWindowCandidate& window) {
    return ordinary->contains(window.identity.windowID);
  });
}

CompanionDesktopOrderStep decideDesktopOrderStep(std::int64_t levelBefore, std::int64_t expectedLevel,
                                                 const CompanionWindowOrderPlaces& places) {
  const bool normal = expectedLevel == platform::kNormalWindowLevel;
  if (levelBefore != expectedLevel) return {.setsLevel = true, .reorders = normal};
  return {.setsLevel = false, .reorders = normal && !isDirectlyInFrontOfTarget(places)};
}

}  // namespace wayfern
