// The way back from a full-screen tile: desktop presentation is held while a tile exists, the tile is
// asked to end, its exit evidence is awaited in a task of its own, and snapshots wait until one shows
// the target windowed on a settled space with window-server geometry from after the exit. A target that
// stayed in its own full-screen space closes the companion instead.
#include <boost/asio/this_coro.hpp>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

// The hand-over's steps between the coordinator's entry points.
struct CompanionFullscreenExitSteps {
  using Coordinator = CompanionPresentationCoordinator;
  using Failure = CompanionPresentationCoordinatorFailure;
  using Requirement = CompanionFullscreenExitGeometryEvidenceRequirement;

  static CompanionFullscreenTileExitState tileExitState(const Coordinator& coordinator) {
    return companionFullscreenTileExitState(coordinator.given_.presenter->fullscreenTileBridgePhase());
  }

  static void awaitSpaceTransition(Coordinator& coordinator) {
    coordinator.setPresentationState(
        CompanionPresentationState::awaiting{CompanionSnapshotAwaitingReason::spaceTransition{}});
  }

  // True: the snapshot is not presented (still waiting, closing, or failed).
  static bool evaluateResolvedExit(Coordinator& coordinator, const WindowSnapshot& snapshot,
                                   CompanionFullscreenTileExitEvidence evidence, const Requirement& requirement) {
    using Verdict = CompanionResolvedFullscreenExitVerdict;
    auto& state = coordinator.drag_;
    const auto verdict = resolvedFullscreenExitVerdict(snapshot, evidence, requirement);
    return std::visit(
        CaseVisitor{
            [&](const Verdict::fullscreenConflict&) {
              coordinator.fail(
                  Failure::snapshotPolicy(CompanionSnapshotPresentationFailure::fullscreenConflict{snapshot.identity}));
              return true;
            },
            [&](const Verdict::awaitingFullscreenFact& awaiting) {
              coordinator.setPresentationState(
                  CompanionPresentationState::awaiting{CompanionSnapshotAwaitingReason::fullscreen{awaiting.reason}});
              return true;
            },
            [&](const Verdict::awaitingSpaceTransition&) {
              awaitSpaceTransition(coordinator);
              return true;
            },
            [&](const Verdict::closeCompanion&) {
              state.fullscreenExitResolution = CompanionFullscreenExitResolution::inactive{};
              state.fullscreenExitWindowedGeometryObservedAt.reset();
              if (const auto& close = coordinator.termination_.closeRequestHandler) {
                close(coordinator.given_.activationContext.activationID);
              } else {
                coordinator.setLastInteractionFailure(CompanionInteractionFailure::closeRequestHandlerMissing());
              }
              return true;
            },
            [&](const Verdict::finished&) {
              state.spacePresentationSuppression = CompanionSpacePresentationSuppression::inactive{};
              coordinator.given_.snapshotPolicy.geometryFusion().reset();
              state.fullscreenExitResolution = CompanionFullscreenExitResolution::inactive{};
              state.fullscreenExitWindowedGeometryObservedAt.reset();
              return false;
            }},
        verdict.value);
  }

  static boost::asio::awaitable<void> awaitExitEvidence(Coordinator::WeakCoordinator weak, foundation::Clock& clock,
                                                        std::shared_ptr<CompanionPresenting> presenter,
                                                        Requirement requirement) {
    auto exited = co_await awaitFullscreenTileExitWithinDeadline(clock, std::move(presenter));
    // Cancelled by the teardown of a stop or a failure, which clears the resolution itself.
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    const auto coordinator = weak.lock();
    if (!coordinator) co_return;
    if (!exited) {
      coordinator->releaseRunningTask(coordinator->tasks_.fullscreenExitResolution);
      coordinator->fail(Failure::presentation(std::move(exited.error())));
      co_return;
    }
    if (!coordinator->isRunning()) co_return;
    coordinator->releaseRunningTask(coordinator->tasks_.fullscreenExitResolution);
    coordinator->drag_.fullscreenExitResolution = CompanionFullscreenExitResolution::resolved{*exited, requirement};
    // The latest snapshot may already show the target back on the desktop: processed again at once.
    const auto& latest = coordinator->snapshots_.latestSnapshot;
    if (latest && !evaluateResolvedExit(*coordinator, *latest, *exited, requirement)) {
      co_await coordinator->submitSnapshot(*latest);
    }
  }
};

CompanionPresentationCoordinator::Outcome<CompanionDesktopPresentationGateDecision>
CompanionPresentationCoordinator::applyDesktopPresentationGate(const WindowSnapshot& snapshot) {
  using Decision = CompanionDesktopPresentationGateDecision;
  const Decision decision = Decision::decide(CompanionFullscreenExitSteps::tileExitState(*this),
                                             drag_.fullscreenExitWindowedGeometryObservedAt);
  if (std::holds_alternative<Decision::proceed>(decision.value)) return decision;
  if (const auto* initiate = std::get_if<Decision::initiateFromStableWindowedTargetEvidence>(&decision.value)) {
    const CompanionFullscreenTileExitRequest request{gateSurfaceID(), targetContextID(),
                                                     WindowSnapshotToken::of(snapshot), initiate->observedAt};
    if (auto requested = given_.presenter->requestFullscreenTileExit(request); !requested) {
      return std::unexpected(Failure::presentation(std::move(requested.error())));
    }
  }
  if (!std::holds_alternative<Decision::awaitStableWindowedTargetEvidence>(decision.value)) {
    beginFullscreenExitResolution();
  }
  CompanionFullscreenExitSteps::awaitSpaceTransition(*this);
  return decision;
}

void CompanionPresentationCoordinator::noteWindowedGeometryEvidence(const WindowSnapshot& snapshot,
                                                                    bool presentsAsTile) {
  drag_.fullscreenExitWindowedGeometryObservedAt =
      updatedWindowedGeometryObservedAt(drag_.fullscreenExitWindowedGeometryObservedAt, snapshot, presentsAsTile,
                                        CompanionFullscreenExitSteps::tileExitState(*this));
}

bool CompanionPresentationCoordinator::shouldDeferForFullscreenExit(const WindowSnapshot& snapshot) {
  using Resolution = CompanionFullscreenExitResolution;
  // The system began leaving the tile on its own.
  if (CompanionFullscreenExitSteps::tileExitState(*this) == CompanionFullscreenTileExitState::systemExitPending &&
      std::holds_alternative<Resolution::inactive>(drag_.fullscreenExitResolution.value)) {
    beginFullscreenExitResolution();
  }
  return std::visit(CaseVisitor{[&](const Resolution::resolving&) {
                                  CompanionFullscreenExitSteps::awaitSpaceTransition(*this);
                                  return true;
                                },
                                [&](const Resolution::resolved& resolved) {
                                  return CompanionFullscreenExitSteps::evaluateResolvedExit(
                                      *this, snapshot, resolved.evidence, resolved.geometryRequirement);
                                },
                                [](const Resolution::inactive&) { return false; }},
                    drag_.fullscreenExitResolution.value);
}

void CompanionPresentationCoordinator::beginFullscreenExitResolution() {
  if (!isRunning() || tasks_.fullscreenExitResolution ||
      !std::holds_alternative<CompanionFullscreenExitResolution::inactive>(drag_.fullscreenExitResolution.value)) {
    return;
  }
  // Window evidence is stamped on the wall clock.
  auto requirement = CompanionFullscreenExitGeometryEvidenceRequirement::forExitBeginning(
      drag_.fullscreenExitWindowedGeometryObservedAt, std::chrono::system_clock::now());
  drag_.fullscreenExitResolution = CompanionFullscreenExitResolution::resolving{requirement};
  tasks_.fullscreenExitResolution = spawn(CompanionFullscreenExitSteps::awaitExitEvidence(
      weak_from_this(), clock_, given_.presenter, std::move(requirement)));
}

}  // namespace wayfern
