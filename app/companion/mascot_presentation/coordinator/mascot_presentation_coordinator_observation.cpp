// The coordinator's window observations: one per resolved target, opened and torn down here, and the
// connection check every callback of an observation passes before it may change anything.
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_task_cancellation.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using State = MascotTargetResolutionState;
using Phase = MascotPresentationPhase;
using TransitionError = MascotPresentationTransitionError;
using CallbackKind = MascotObservationCallbackKind;
using Event = WindowObservationControllerEvent;

TransitionError::staleObservationCallback staleCallback(CallbackKind kind,
                                                        const MascotStaleObservationCallback& stale) {
  return {kind,
          stale.activeResolutionPhase,
          stale.activeConnectionID,
          stale.activeSelectionID,
          stale.actualConnectionID,
          stale.actualSelectionID};
}

}  // namespace

bool MascotSupplementaryConnectionOrder::operator()(const WindowObservationSupplementaryConnection& a,
                                                    const WindowObservationSupplementaryConnection& b) const {
  using Connection = WindowObservationSupplementaryConnection;
  return std::get<Connection::observation>(a.value).source < std::get<Connection::observation>(b.value).source;
}

void MascotPresentationCoordinator::beginObservation(const MascotResolvedWindowTarget& target) {
  const MascotSelectionID& selection = target.evaluation.selectionID;
  if (const auto& attempt = observation_.attempt;
      attempt && attempt->evaluation.selectionID == selection && !isObservationRestartAllowed(*attempt, target)) {
    TransitionError refused = TransitionError::observationRestartRejected{
        selection, target.evaluation, attempt->identity, target.identity, attempt->observationID};
    setTransitionError(refused);
    if (!observation_.context) recordRecoveryIssue(MascotPresentationRecoveryIssue::observationRestart{refused});
    return;
  }
  tearDownObservation();
  observation_.attempt = MascotObservationAttempt{target.evaluation, target.identity, std::nullopt};
  // Making a controller cannot fail here: the factory checked its sources when it was built.
  std::shared_ptr<WindowObservationController> controller = given_.observationFactory->makeController(target.identity);
  observation_.attempt->observationID = controller->observationID();
  const MascotObservationConnectionID connection = MascotObservationConnectionID::random();
  observation_.context = MascotObservationContext{connection, target, controller, std::nullopt, std::nullopt, {}};
  observation_.activeConnectionID = connection;
  observation_.lastPresentationGeometry.reset();
  observation_.task.emplace(executor_, runObservation(weak_from_this(), controller, connection, selection));
}

bool MascotPresentationCoordinator::isObservationRestartAllowed(const MascotObservationAttempt& attempt,
                                                                const MascotResolvedWindowTarget& target) const {
  const Phase phase = given_.surface->phase();
  if (phase != Phase::resolving && phase != Phase::unavailable && phase != Phase::conflicted) return false;
  if (observation_.context) return false;
  // Nothing of the earlier observation was ever presented.
  if (given_.surface->snapshot() || given_.surface->lastAcceptedTarget()) return false;
  if (attempt.identity != target.identity) return false;
  const MascotTargetEvaluationID& previous = attempt.evaluation.id;
  const MascotTargetEvaluationID& requested = target.evaluation.id;
  return previous.scopeID == requested.scopeID && previous.sequence < requested.sequence &&
         previous.rawValue != requested.rawValue;
}

void MascotPresentationCoordinator::tearDownObservation() {
  releaseTask(observation_.task);
  observation_.activeConnectionID.reset();
  if (observation_.context) observation_.context->controller->stop();
  observation_.context.reset();
  observation_.lastPresentationGeometry.reset();
}

boost::asio::awaitable<void> MascotPresentationCoordinator::runObservation(
    WeakCoordinator weak, std::shared_ptr<WindowObservationController> controller,
    MascotObservationConnectionID connection, MascotSelectionID selection) {
  const auto cancelled = [&]() -> boost::asio::awaitable<bool> {
    co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
  };
  try {
    auto started = co_await controller->start();
    if (!started) {
      if (auto self = weak.lock(); self && !co_await cancelled()) {
        self->handleObservationStartupFailure(started.error(), connection, selection);
      }
      co_return;
    }
    if (co_await cancelled()) {
      controller->stop();
      co_return;
    }
    WindowObservationEventStream events = std::move(*started);
    for (;;) {
      std::optional<Event> event = co_await events.next();
      auto self = weak.lock();
      if (!event) {
        if (self && !co_await cancelled()) self->handleObservationStreamEnd(connection, selection);
        co_return;
      }
      if (!self || co_await cancelled()) {
        controller->stop();
        co_return;
      }
      if (self->handleObservationEvent(*event, connection, selection)) co_return;
    }
  } catch (const boost::system::system_error& error) {
    if (!isTaskCancellation(error)) throw;
    controller->stop();
  }
}

MascotStaleObservationCallback MascotPresentationCoordinator::staleFrom(const MascotTargetResolutionState& state,
                                                                        const MascotObservationConnectionID& connection,
                                                                        const MascotSelectionID& selection) const {
  return {state.phase(), observation_.activeConnectionID, state.selectionID(), connection, selection};
}

std::expected<MascotObservationConnectionLookup, MascotPresentationCoordinatorFailure>
MascotPresentationCoordinator::lookUpObservationConnection(const MascotObservationConnectionID& connection,
                                                           const MascotSelectionID& selection) {
  using Lookup = MascotObservationConnectionLookup;
  const State& handled = resolution_.handledState;
  if (!isRunning() || observation_.activeConnectionID != connection) {
    return Lookup{staleFrom(handled, connection, selection)};
  }
  // The controller may already be ahead of the states handled so far.
  const State& live = published_.targetResolution->state();
  const auto* liveFailure = std::get_if<State::evaluationFailed>(&live.value);
  if (std::holds_alternative<State::failedBeforeSelection>(live.value) ||
      std::holds_alternative<State::finished>(live.value) ||
      (liveFailure && liveFailure->disposition == MascotTargetEvaluationFailureDisposition::terminal)) {
    return Lookup{staleFrom(live, connection, selection)};
  }
  if (const auto liveSelection = live.selectionID(); liveSelection && *liveSelection != selection) {
    return Lookup{staleFrom(live, connection, selection)};
  }
  if (!observation_.context) return std::unexpected(Failure::observationContextMissing{connection});
  MascotObservationContext& context = *observation_.context;
  if (context.connectionID != connection) {
    return std::unexpected(Failure::observationContextMismatch{context.connectionID, connection});
  }
  if (context.selectionID() != selection) {
    return std::unexpected(Failure::observationSelectionMismatch{context.selectionID(), selection});
  }
  if (const auto* resolved = std::get_if<State::resolved>(&handled.value)) {
    const MascotResolvedWindowTarget& target = resolved->target;
    if (target.evaluation.selectionID != context.selectionID())
      return Lookup{staleFrom(handled, connection, selection)};
    if (target.identity != context.identity()) {
      return std::unexpected(Failure::observationIdentityMismatch{context.identity(), target.identity});
    }
    if (target.evaluation.id != context.resolvedTarget.evaluation.id) {
      return std::unexpected(
          Failure::observationEvaluationMismatch{context.resolvedTarget.evaluation.id, target.evaluation.id});
    }
  } else if (std::holds_alternative<State::failedBeforeSelection>(handled.value) ||
             std::holds_alternative<State::idle>(handled.value)) {
    return std::unexpected(
        Failure::observationResolutionPhaseMismatch{MascotTargetResolutionPhase::resolved, handled.phase()});
  } else if (std::holds_alternative<State::finished>(handled.value)) {
    return Lookup{staleFrom(handled, connection, selection)};
  } else if (handled.selectionID() != context.selectionID()) {
    return Lookup{staleFrom(handled, connection, selection)};
  }
  const auto surfaceSelection = given_.surface->selectionID();
  if (!surfaceSelection) {
    return std::unexpected(Failure::surfaceSelectionMissing{context.selectionID(), given_.surface->phase()});
  }
  if (*surfaceSelection != context.selectionID()) {
    return std::unexpected(Failure::observationSelectionMismatch{context.selectionID(), *surfaceSelection});
  }
  return Lookup{Lookup::current{&context}};
}

MascotObservationContext* MascotPresentationCoordinator::currentContextFor(
    MascotObservationCallbackKind kind, const MascotObservationConnectionID& connection,
    const MascotSelectionID& selection) {
  auto lookup = lookUpObservationConnection(connection, selection);
  if (!lookup) {
    fail(std::move(lookup).error());
    return nullptr;
  }
  if (const auto* stale = std::get_if<MascotStaleObservationCallback>(&lookup->value)) {
    setTransitionError(staleCallback(kind, *stale));
    return nullptr;
  }
  return std::get<MascotObservationConnectionLookup::current>(lookup->value).context;
}

void MascotPresentationCoordinator::handleObservationStartupFailure(const WindowObservationControllerFailure& failure,
                                                                    const MascotObservationConnectionID& connection,
                                                                    const MascotSelectionID& selection) {
  const MascotObservationContext* context = currentContextFor(CallbackKind::startupFailure, connection, selection);
  if (!context) return;
  if (failSelection(context->resolvedTarget.evaluation, MascotSurfaceIssue::observation{failure})) {
    finishObservation(connection, selection);
  }
}

bool MascotPresentationCoordinator::handleObservationEvent(const WindowObservationControllerEvent& event,
                                                           const MascotObservationConnectionID& connection,
                                                           const MascotSelectionID& selection) {
  using Reason = MascotTargetUnavailableReason;
  return std::visit(
      [&](const auto& current) -> bool {
        using Case = std::decay_t<decltype(current)>;
        if constexpr (std::is_same_v<Case, Event::snapshot>) {
          return handleObservedSnapshot(current.value, connection, selection);
        } else if constexpr (std::is_same_v<Case, Event::targetClosed>) {
          return handleObservedTargetLoss(current.value, Reason::targetClosed{current.value.identity}, connection,
                                          selection);
        } else if constexpr (std::is_same_v<Case, Event::processTerminated>) {
          return handleObservedTargetLoss(
              current.value, Reason::targetProcessTerminated{current.value.identity.processID}, connection, selection);
        } else if constexpr (std::is_same_v<Case, Event::supplementarySourceFailed>) {
          MascotObservationContext* context = currentContextFor(CallbackKind::event, connection, selection);
          if (!context) return true;
          if (auto recorded = recordSupplementarySourceIncident(current.incident, context->connectionID); !recorded) {
            fail(std::move(recorded).error());
            return true;
          }
          return false;
        } else if constexpr (std::is_same_v<Case, Event::supplementaryRecoveryExhausted>) {
          if (!currentContextFor(CallbackKind::event, connection, selection)) return true;
          recordRecoveryIssue(
              MascotPresentationRecoveryIssue::supplementaryRecoveryExhausted{current.source, current.attempts});
          return false;
        } else if constexpr (std::is_same_v<Case, Event::failed>) {
          const MascotObservationContext* context = currentContextFor(CallbackKind::event, connection, selection);
          if (context &&
              failSelection(context->resolvedTarget.evaluation, MascotSurfaceIssue::observation{current.failure})) {
            finishObservation(connection, selection);
          }
          return true;
        } else {
          // Geometry interactions and activations change nothing the mascot shows.
          return false;
        }
      },
      event.value);
}

void MascotPresentationCoordinator::handleObservationStreamEnd(const MascotObservationConnectionID& connection,
                                                               const MascotSelectionID& selection) {
  const MascotObservationContext* context = currentContextFor(CallbackKind::streamEnd, connection, selection);
  if (!context) return;
  fail(Failure::observationStreamEndedUnexpectedly{context->selectionID(), context->identity(),
                                                   context->controller->observationID()});
}

void MascotPresentationCoordinator::finishObservation(const MascotObservationConnectionID& connection,
                                                      const MascotSelectionID& selection) {
  if (isRunning() && observation_.activeConnectionID == connection) {
    if (!observation_.context) {
      fail(Failure::observationContextMissing{connection});
      return;
    }
    if (observation_.context->selectionID() != selection) {
      fail(Failure::observationSelectionMismatch{observation_.context->selectionID(), selection});
      return;
    }
    observation_.context->controller->stop();
    observation_.activeConnectionID.reset();
    observation_.context.reset();
    // The task running this step ends right after it.
    releaseTask(observation_.task);
    observation_.lastPresentationGeometry.reset();
    return;
  }
  const State& handled = resolution_.handledState;
  setTransitionError(TransitionError::staleObservationFinish{handled.phase(), observation_.activeConnectionID,
                                                             handled.selectionID(), connection, selection});
}

std::expected<void, MascotPresentationCoordinatorFailure>
MascotPresentationCoordinator::recordSupplementarySourceIncident(
    const WindowObservationSupplementarySourceIncident& incident, const MascotObservationConnectionID& connection) {
  if (!observation_.context) return std::unexpected(Failure::observationContextMissing{connection});
  if (observation_.context->connectionID != connection) {
    return std::unexpected(Failure::observationContextMismatch{observation_.context->connectionID, connection});
  }
  observation_.context->supplementarySourceIncidents.insert_or_assign(incident.connection, incident);
  return {};
}

std::expected<MascotObservationContext*, MascotPresentationCoordinatorFailure>
MascotPresentationCoordinator::acceptObservedSnapshot(const WindowSnapshot& snapshot,
                                                      const MascotObservationContext& context) {
  if (snapshot.identity != context.identity()) {
    return std::unexpected(Failure::observationIdentityMismatch{context.identity(), snapshot.identity});
  }
  const WindowObservationID& observed = context.controller->observationID();
  if (snapshot.observationID != observed) {
    return std::unexpected(Failure::observationScopeMismatch{observed, snapshot.observationID});
  }
  if (context.lastSnapshotRevision && *context.lastSnapshotRevision >= snapshot.revision) {
    return std::unexpected(Failure::snapshotRevisionNotIncreasing{snapshot.observationID, *context.lastSnapshotRevision,
                                                                  snapshot.revision});
  }
  if (!observation_.context) return std::unexpected(Failure::observationContextMissing{context.connectionID});
  if (observation_.context->connectionID != context.connectionID) {
    return std::unexpected(
        Failure::observationContextMismatch{observation_.context->connectionID, context.connectionID});
  }
  observation_.context->lastSnapshotRevision = snapshot.revision;
  observation_.context->latestSnapshot = snapshot;
  return &*observation_.context;
}

}  // namespace wayfern
