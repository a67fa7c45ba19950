// What the coordinator does with the two observation events that change what the mascot shows: a new
// snapshot of the observed window, and the loss of the window (closed, or its process gone). Every
// handler answers whether the observation's event loop ends.
#include <utility>

#include "app/companion/mascot_presentation/coordinator/mascot_hidden_reasons.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"

namespace wayfern {
namespace {

using State = MascotTargetResolutionState;
using Visibility = MascotConditionalVisibility;
using SnapshotDecision = MascotSnapshotPresentationDecision;
using Disposition = MascotTargetEvaluationFailureDisposition;

std::vector<WindowEvidence> lifecycleEvidence(const WindowSnapshot& snapshot) {
  using Fact = WindowFact<WindowLifecycle>;
  const Fact& fact = snapshot.lifecycle;
  if (const auto* known = std::get_if<Fact::known>(&fact.value)) return known->candidate.evidence;
  if (const auto* conflicted = std::get_if<Fact::conflicted>(&fact.value)) {
    std::vector<WindowEvidence> evidence;
    for (const auto& candidate : conflicted->candidates) {
      evidence.insert(evidence.end(), candidate.evidence.begin(), candidate.evidence.end());
    }
    return evidence;
  }
  return std::get<Fact::unavailable>(fact.value).evidence;
}

MascotPresentationTarget presentationTargetOf(const MascotResolvedWindowTarget& resolved,
                                              const WindowSnapshot& snapshot, MascotPresentationGeometry geometry) {
  return {resolved.evaluation, WindowSnapshotToken::of(snapshot), resolved.evidence, std::move(geometry),
          resolved.fullscreenWindowFrame};
}

}  // namespace

bool MascotPresentationCoordinator::handleObservedSnapshot(const WindowSnapshot& snapshot,
                                                           const MascotObservationConnectionID& connection,
                                                           const MascotSelectionID& selection) {
  const auto context = acceptedContextFor(snapshot, connection, selection);
  return !context || handleSnapshotForResolutionState(snapshot, *context);
}

std::optional<MascotObservationContext> MascotPresentationCoordinator::acceptedContextFor(
    const WindowSnapshot& snapshot, const MascotObservationConnectionID& connection,
    const MascotSelectionID& selection) {
  const MascotObservationContext* current =
      currentContextFor(MascotObservationCallbackKind::event, connection, selection);
  if (!current) return std::nullopt;
  auto accepted = acceptObservedSnapshot(snapshot, *current);
  if (!accepted) {
    fail(std::move(accepted).error());
    return std::nullopt;
  }
  return **accepted;
}

bool MascotPresentationCoordinator::handleSnapshotForResolutionState(const WindowSnapshot& snapshot,
                                                                     const MascotObservationContext& context) {
  const State handled = resolution_.handledState;
  if (std::holds_alternative<State::resolved>(handled.value)) return presentObservedSnapshot(snapshot, context);
  if (const auto* evaluating = std::get_if<State::evaluating>(&handled.value)) {
    // While the shown selection is evaluated again, its target stays shown.
    const auto& continuity = resolution_.continuityTarget;
    if (continuity && continuity->evaluation.selectionID == evaluating->evaluation.selectionID &&
        continuity->evaluation.id == context.resolvedTarget.evaluation.id) {
      return presentObservedSnapshot(snapshot, context);
    }
    return false;
  }
  if (std::holds_alternative<State::unavailable>(handled.value) ||
      std::holds_alternative<State::conflicted>(handled.value)) {
    return false;
  }
  if (const auto* failed = std::get_if<State::evaluationFailed>(&handled.value)) {
    if (failed->disposition == Disposition::terminal) {
      fail(Failure::observationRetainedAfterEvaluationFailure{failed->issue});
      return true;
    }
    const auto* resolver = std::get_if<MascotTargetResolutionControllerIssue::resolver>(&failed->issue.value);
    if (!resolver) {
      fail(Failure::recoverableEvaluationFailureHasTerminalIssue{failed->issue});
      return true;
    }
    if (!hideOverlay(SurfaceHiddenReason::targetUnavailable, Visibility::visible{}, false)) return true;
    const MascotTargetUnavailableReason reason =
        MascotTargetUnavailableReason::targetEvaluationFailed{resolver->failure};
    performSurfaceTransition([&](MascotSurfaceModel& surface) {
      return surface.markUnavailable(failed->evaluation, MascotPresentationUnavailableReason::target{reason}, {},
                                     snapshot);
    });
    return !isRunning();
  }
  // `failedBeforeSelection`, `idle` and `finished` cannot own an observation.
  fail(Failure::observationResolutionPhaseMismatch{MascotTargetResolutionPhase::resolved, handled.phase()});
  return true;
}

bool MascotPresentationCoordinator::presentObservedSnapshot(const WindowSnapshot& snapshot,
                                                            const MascotObservationContext& context) {
  const MascotTargetEvaluationContext& evaluation = context.resolvedTarget.evaluation;
  auto decided = given_.snapshotPolicy.decide(snapshot, observation_.lastPresentationGeometry);
  if (!decided) {
    if (failSelection(evaluation, MascotSurfaceIssue::snapshot{decided.error()})) {
      finishObservation(context.connectionID, evaluation.selectionID);
    }
    return true;
  }
  return std::visit(
      [&](const auto& decision) -> bool {
        using Case = std::decay_t<decltype(decision)>;
        if constexpr (std::is_same_v<Case, SnapshotDecision::awaiting>) {
          return false;
        } else if constexpr (std::is_same_v<Case, SnapshotDecision::unavailable>) {
          recordUnavailableReason(decision.reason);
          return !hideAsUnavailable(evaluation, decision.reason, decision.evidence, snapshot);
        } else if constexpr (std::is_same_v<Case, SnapshotDecision::suspend>) {
          if (!hideOverlay(SurfaceHiddenReason::spaceTransition, Visibility::visible{}, false)) return true;
          performSurfaceTransition([&](MascotSurfaceModel& surface) {
            return surface.suspendPresentation(evaluation, snapshot, decision.evidence);
          });
          return !isRunning();
        } else {
          const MascotPresentationTarget target =
              presentationTargetOf(context.resolvedTarget, snapshot, decision.geometry);
          switch (presentOverlay(target, snapshot)) {
            case PresentOutcome::shown:
              markRecoveryHealthy();
              observation_.lastPresentationGeometry = decision.geometry.value;
              return false;
            case PresentOutcome::layoutUnavailable:
              return false;
            case PresentOutcome::stopped:
              return true;
          }
          return true;
        }
      },
      decided->value);
}

bool MascotPresentationCoordinator::handleObservedTargetLoss(const WindowSnapshot& snapshot,
                                                             MascotTargetUnavailableReason reason,
                                                             const MascotObservationConnectionID& connection,
                                                             const MascotSelectionID& selection) {
  const auto context = acceptedContextFor(snapshot, connection, selection);
  if (!context) return true;
  const MascotTargetEvaluationContext& evaluation = context->resolvedTarget.evaluation;
  // No recovery issue: a closed window is not a failure.
  if (hideAsUnavailable(evaluation, reason, lifecycleEvidence(snapshot), snapshot) && isRunning()) {
    finishObservation(connection, selection);
  }
  return true;
}

bool MascotPresentationCoordinator::hideAsUnavailable(const MascotTargetEvaluationContext& evaluation,
                                                      const MascotTargetUnavailableReason& reason,
                                                      std::vector<WindowEvidence> evidence,
                                                      std::optional<WindowSnapshot> snapshot) {
  if (!hideOverlay(hiddenReasonForUnavailableTarget(reason), Visibility::visible{}, false)) return false;
  performSurfaceTransition([&](MascotSurfaceModel& surface) {
    return surface.markUnavailable(evaluation, MascotPresentationUnavailableReason::target{reason}, std::move(evidence),
                                   std::move(snapshot));
  });
  return isRunning();
}

}  // namespace wayfern
