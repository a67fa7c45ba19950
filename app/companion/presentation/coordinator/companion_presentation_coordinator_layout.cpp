#include <utility>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

CompanionPresentationCoordinator::Outcome<CompanionManagedDisplay> CompanionPresentationCoordinator::placementDisplay()
    const {
  // Both read afresh each time: the target may have moved to another display since the last placement.
  auto managedID = given_.displays.managedDisplaySource->managedDisplayID(given_.activationContext.resolvedIdentity);
  if (!managedID) return std::unexpected(Failure::managedDisplay(std::move(managedID.error())));
  auto topology = given_.displays.desktopTopology->currentTopology();
  if (!topology) return std::unexpected(Failure::displayTopology(std::move(topology.error())));
  for (const DisplayGeometry& display : topology->displays) {
    if (display.displayID == *managedID) return CompanionManagedDisplay{display.displayID, display.visibleFrame};
  }
  return std::unexpected(Failure::managedDisplay(WindowManagedDisplayFailure::displayNotInTopology{*managedID}));
}

CompanionPresentationCoordinator::Outcome<double> CompanionPresentationCoordinator::presentationContentWidth() const {
  // A hidden panel, or a tile that has ended, has no width to report: the panel returns at the configured one.
  const bool tileEnded = snapshots_.currentPresentationMode == CompanionPresentationMode::fullscreenTile &&
                         given_.presenter->fullscreenTileBridgePhase() == CompanionFullscreenTileBridgePhase::inactive;
  if (!snapshots_.currentPresentationMode || !published_.presentationState.is<CompanionPresentationState::visible>() ||
      tileEnded) {
    return given_.placementPolicy.configuration().contentWidth();
  }
  auto width = given_.presenter->visibleContentWidth(*snapshots_.currentPresentationMode);
  if (!width) return std::unexpected(Failure::presentation(std::move(width.error())));
  return *width;
}

CompanionPresentationCoordinator::Outcome<CompanionPlacement> CompanionPresentationCoordinator::companionPlacement(
    const WindowGeometry& geometry, CompanionPresentationMode mode) const {
  const auto placed =
      [](std::expected<CompanionPlacement, CompanionPlacementFailure> placement) -> Outcome<CompanionPlacement> {
    if (!placement) return std::unexpected(Failure::placement(std::move(placement.error())));
    return std::move(*placement);
  };
  if (mode == CompanionPresentationMode::fullscreenTile) {
    auto width = presentationContentWidth();
    if (!width) return std::unexpected(std::move(width.error()));
    return placed(given_.placementPolicy.fullscreenPlacement(geometry, *width));
  }
  auto display = placementDisplay();
  if (!display) return std::unexpected(std::move(display.error()));
  // Only the first placement proposes room-making; later ones follow the target's frame.
  return placed(given_.placementPolicy.placement(geometry, room_.initialGeometryLifecycle.placementStage(), *display));
}

CompanionPresentationCoordinator::Outcome<AppKitGlobalRect> CompanionPresentationCoordinator::companionFrameBeside(
    const AppKitGlobalRect& targetFrame, const AppKitGlobalRect& visibleFrame) const {
  auto frame = given_.placementPolicy.companionFrame(targetFrame, visibleFrame);
  if (!frame) return std::unexpected(Failure::placement(std::move(frame.error())));
  return *frame;
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<CompanionVisiblePresentationOutcome>>
CompanionPresentationCoordinator::presentVisible(CompanionPresentationMode mode, WindowSnapshot snapshot,
                                                 AppKitGlobalRect frame) {
  using Visible = CompanionVisiblePresentationOutcome;
  const bool desktop = mode == CompanionPresentationMode::desktopAttachment;
  if (desktop) {
    auto gate = applyDesktopPresentationGate(snapshot);
    if (!gate) co_return std::unexpected(std::move(gate.error()));
    if (!std::holds_alternative<CompanionDesktopPresentationGateDecision::proceed>(gate->value)) {
      co_return Visible::deferredForFullscreenExit{std::move(*gate)};
    }
  }
  auto directive = given_.surface->present(frame);
  if (!directive) co_return std::unexpected(Failure::surface(std::move(directive.error())));
  CompanionPresentationStep applied;
  if (desktop) {
    const CompanionFullscreenTileExitState tile =
        companionFullscreenTileExitState(given_.presenter->fullscreenTileBridgePhase());
    if (tile == CompanionFullscreenTileExitState::inactive) {
      applied = given_.presenter->applyDirective(*directive);
    } else {
      applied = std::unexpected(
          CompanionPresentationFailure::desktopAttachmentBlockedByFullscreenTile{directive->commandID, tile});
    }
  } else {
    applied = co_await applyFullscreenTileDirectiveWithinDeadline(clock_, given_.presenter, *directive);
  }
  if (!applied) co_return std::unexpected(Failure::presentation(std::move(applied.error())));
  setPresentationState(CompanionPresentationState::visible{snapshot.revision});
  snapshots_.currentPresentationMode = mode;
  updateTargetActivityVerification();
  if (desktop && std::exchange(activity_.panelKeyAwaitingPresentation, false)) {
    // The panel shows either way: a keyboard the window server has not handed over within the wait
    // still reaches the panel when it does, and a click on the panel takes it too.
    (void)given_.presenter->makeDesktopPanelKey();
  }
  co_return Visible::presented{};
}

}  // namespace wayfern
