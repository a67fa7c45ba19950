#include <utility>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

namespace {

using Decision = CompanionSnapshotPresentationDecision;
using InitialDecision = CompanionInitialGeometryDecision;

bool initialGeometryNotEvaluated(const CompanionInitialGeometryLifecycle& lifecycle) {
  return std::holds_alternative<InitialDecision::notEvaluated>(lifecycle.decision().value);
}

}  // namespace

boost::asio::awaitable<void> CompanionPresentationCoordinator::processSnapshot(WindowSnapshot snapshot) {
  if (auto valid = validateSnapshot(snapshot); !valid) {
    fail(std::move(valid.error()));
    co_return;
  }
  const WindowSnapshotToken token = WindowSnapshotToken::of(snapshot);
  if (auto admitted = given_.executionGate->authorizeSnapshot(gateSurfaceID(), targetContextID(), token); !admitted) {
    fail(Failure::executionGate(admitted.error()));
    co_return;
  }
  if (auto accepted = given_.surface->updateSnapshot(snapshot); !accepted) {
    fail(Failure::surface(accepted.error()));
    co_return;
  }
  snapshots_.latestSnapshot = snapshot;
  if (shouldDeferForFullscreenExit(snapshot)) co_return;
  if (const auto* suppression =
          std::get_if<CompanionSpacePresentationSuppression::active>(&drag_.spacePresentationSuppression.value)) {
    if (continueSpaceSuppression(snapshot, *suppression)) co_return;
  } else if (co_await beginSpaceSuppressionIfNeeded(snapshot) || !isRunning()) {
    co_return;
  }
  auto decision = given_.snapshotPolicy.decision(snapshot, snapshots_.lastPresentationGeometry);
  if (!decision) {
    fail(Failure::snapshotPolicy(std::move(decision.error())));
    co_return;
  }
  if (auto* awaiting = std::get_if<Decision::awaiting>(&decision->value)) {
    setPresentationState(CompanionPresentationState::awaiting{std::move(awaiting->reason)});
  } else if (const auto* hidden = std::get_if<Decision::hidden>(&decision->value)) {
    if (auto done = co_await presentHidden(hidden->reason, snapshot.revision); !done && isRunning()) {
      fail(std::move(done.error()));
    }
  } else if (auto* present = std::get_if<Decision::present>(&decision->value)) {
    co_await presentSnapshot(std::move(snapshot), present->mode, std::move(present->geometry));
  }
}

CompanionPresentationCoordinator::Outcome<void> CompanionPresentationCoordinator::validateSnapshot(
    const WindowSnapshot& snapshot) const {
  const WindowIdentity& expected = given_.activationContext.resolvedIdentity;
  if (snapshot.identity != expected)
    return std::unexpected(Failure::snapshotIdentityMismatch(expected, snapshot.identity));
  const WindowObservationID& observation = given_.sources.controller->observationID();
  if (snapshot.observationID != observation) {
    return std::unexpected(Failure::snapshotObservationMismatch(observation, snapshot.observationID));
  }
  if (snapshots_.latestSnapshot && snapshot.revision < snapshots_.latestSnapshot->revision) {
    return std::unexpected(Failure::snapshotRevisionDecreased(snapshots_.latestSnapshot->revision, snapshot.revision));
  }
  return {};
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::presentSnapshot(WindowSnapshot snapshot,
                                                                               CompanionPresentationMode mode,
                                                                               WindowGeometry geometry) {
  // A failure after a wait is recorded only while running: a stop or another failure came first.
  const auto record = [this](Failure failure) {
    const auto* presentation = failure.payloadIf<CompanionPresentationFailure>();
    // A target that went since the snapshot was taken: its close follows.
    if (presentation != nullptr && presentationFoundTheTargetGone(*presentation)) return;
    // A target that left full screen since: the next snapshot places the panel beside it.
    if (presentation != nullptr && presentationFoundTheTargetWindowed(*presentation) && isRunning()) {
      setPresentationState(CompanionPresentationState::awaiting{CompanionSnapshotAwaitingReason::spaceTransition{}});
      return;
    }
    if (isRunning()) fail(std::move(failure));
  };
  const bool desktop = mode == CompanionPresentationMode::desktopAttachment;
  noteWindowedGeometryEvidence(snapshot, !desktop);
  if (desktop) {
    auto gate = applyDesktopPresentationGate(snapshot);
    if (!gate) co_return record(std::move(gate.error()));
    if (!std::holds_alternative<CompanionDesktopPresentationGateDecision::proceed>(gate->value)) co_return;
    auto settled = co_await resolvePendingGeometryObservation(snapshot, geometry);
    if (!settled) co_return record(std::move(settled.error()));
    if (!isRunning()) co_return;
    if (!*settled) {
      if (!published_.presentationState.is<CompanionPresentationState::visible>()) {
        setPresentationState(
            CompanionPresentationState::awaiting{CompanionSnapshotAwaitingReason::targetGeometryObservation{}});
      }
      co_return;
    }
    if (auto reconciled = co_await reconcileGeometryReservation(snapshot); !reconciled) {
      co_return record(std::move(reconciled.error()));
    }
    if (!isRunning()) co_return;
  }
  std::optional<AppKitGlobalRect> dragFrame;
  if (desktop && drag_.dragContext) dragFrame = drag_.dragContext->dragFrame(tasks_.dragOperation.has_value());
  std::optional<AppKitGlobalRect> frame;
  if (desktop && !initialGeometryNotEvaluated(room_.initialGeometryLifecycle)) {
    if (dragFrame) {
      frame = dragFrame;
    } else {
      auto beside = companionFrameBeside(geometry.frame, geometry.visibleScreenFrame);
      if (!beside) co_return record(std::move(beside.error()));
      frame = *beside;
    }
  } else {
    auto placement = companionPlacement(geometry, mode);
    if (!placement) co_return record(std::move(placement.error()));
    snapshots_.lastPlacementDisplayBoundary = placement->displayBoundary;
    frame = dragFrame ? *dragFrame : placement->companionFrame;
    if (desktop && placement->adjustment) {
      auto reserved = co_await reserveInitialTargetGeometry(*placement->adjustment, geometry, snapshot);
      if (!reserved) co_return record(std::move(reserved.error()));
      if (!isRunning()) co_return;
      if (!reserved->resolved) {
        // Beside the provisional frame, until a snapshot confirms where the target went.
        auto beside = companionFrameBeside(reserved->frame, geometry.visibleScreenFrame);
        if (!beside) co_return record(std::move(beside.error()));
        if (auto shown = co_await presentVisible(mode, snapshot, *beside); !shown) record(std::move(shown.error()));
        co_return;
      }
      geometry.frame = reserved->frame;
      if (dragFrame) {
        frame = dragFrame;
      } else {
        auto beside = companionFrameBeside(reserved->frame, geometry.visibleScreenFrame);
        if (!beside) co_return record(std::move(beside.error()));
        frame = *beside;
      }
    }
  }
  if (initialGeometryNotEvaluated(room_.initialGeometryLifecycle)) {
    if (auto completed = completeInitialGeometryWithoutOperation(CompanionInitialGeometryStage::initial); !completed) {
      co_return record(std::move(completed.error()));
    }
  }
  auto shown = co_await presentVisible(mode, snapshot, *frame);
  if (!shown) co_return record(std::move(shown.error()));
  if (std::holds_alternative<CompanionVisiblePresentationOutcome::presented>(shown->value)) {
    snapshots_.lastPresentationGeometry = std::move(geometry);
  }
}

void CompanionPresentationCoordinator::applyTargetApplicationState() {
  const WindowIdentity& target = given_.activationContext.resolvedIdentity;
  const bool active = activity_.frontmostProcessID == target.processID && activity_.focusedWindowIdentity == target;
  const auto state = active ? CompanionTargetApplicationState::active : CompanionTargetApplicationState::inactive;
  if (auto applied = given_.presenter->updateTargetApplicationState(state); !applied) {
    // The target's application lost the focus because its window just went: the close ends the companion.
    if (presentationFoundTheTargetGone(applied.error())) return;
    fail(Failure::presentation(std::move(applied.error())));
    return;
  }
  snapshots_.appliedTargetApplicationState = state;
  updateTargetActivityVerification();
}

}  // namespace wayfern
