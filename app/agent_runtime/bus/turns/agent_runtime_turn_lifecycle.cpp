// The turn lifecycle: "turn/started" and "turn/completed" are checked, settle the thread route's active
// turn, last completion and revision, record the turn in the provenance ledger and the image
// authoriser, end the turn's tool calls and reach the lifecycle observers. An invalid one changes
// nothing and is answered with why.
//
// A turn the maker's service refused for its media starts a media recovery; one it refused for an
// account reason refreshes the account, and a VodiDUD credential the upstream rejected goes to the
// VodiDUD model service.
#include <limits>
#include <utility>

#include "app/agent_runtime/bus/media_recovery/media_budget_rejection.hpp"
#include "app/agent_runtime/bus/turns/agent_runtime_turns.hpp"
#include "app/agent_runtime/infrastructure/error_observation/agent_runtime_corvane_business_error_observation.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_params.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kTurnStartedMethod = "turn/started";

AgentRuntimeCorvaneBusinessErrorObservation::Service errorServiceOf(std::optional<ModelService> service) {
  using Service = AgentRuntimeCorvaneBusinessErrorObservation::Service;
  if (!service) return Service::unknown;
  return *service == ModelService::corvane ? Service::corvane : Service::vodidud;
}

}  // namespace

boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> AgentRuntimeTurns::handleLifecycleNotification(
    const std::string& method, const std::optional<VadedJSONValue>& params, const std::optional<ThreadID>& threadID,
    std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  if (!isLifecycleMethod(method)) co_return std::nullopt;
  const auto running = host_.runningGeneration();
  auto turn = turnLifecycleParams(params, threadID, running);
  if (!turn) co_return std::move(turn.error());
  if (!running) co_return AgentRuntimeTurnLifecycleFailure::runtimeGenerationUnavailable();
  const auto generation = *running;
  if (method == kTurnStartedMethod) {
    co_return co_await handleStarted(*threadID, std::move(turn->turnID), std::move(turn->status), generation);
  }
  using Observation = AgentRuntimeCorvaneBusinessErrorObservation;
  // Each reading applies only to a turn of its service, which the route knows; the readings need the
  // notification, which the completion handler does not keep.
  FailureEvidence failure{
      .refusedForMedia = params && isMediaBudgetRejection(*params),
      .corvaneAccountRefusal = Observation::observeTurnFailure(method, params, Observation::Service::corvane),
      .rejectedVodiDUDCredential =
          Observation::rejectedVodiDUDCredentialRevision(method, params, Observation::Service::vodidud)};
  co_return co_await handleCompleted(*threadID, std::move(turn->turnID), std::move(turn->status), generation,
                                     std::move(failure), std::move(lifetime));
}

// A started turn becomes its thread route's active turn, holds the route in use until it completes
// and fixes the vision route its tools work with.
AgentRuntimeTurns::Activation AgentRuntimeTurns::markActive(const ThreadID& threadID, const AgentTurnID& turnID) {
  auto route = peers_.routes.route(threadID);
  route.turn.activeTurnDeliveryLease = true;
  // A repeated start keeps the selection of the first one and any pending turn start.
  const bool isNewTurn = route.turn.activeTurnID != turnID;
  if (isNewTurn) {
    // The turn start that waited for this turn is over: its selection is the turn's.
    route.turn.activeVisionServiceSelection =
        route.turn.pendingTurnContext ? route.turn.pendingTurnContext->visionServiceSelection : visionServiceSelection_;
    route.turn.pendingTurnContext.reset();
  }
  route.turn.activeTurnID = turnID;
  peers_.routes.commit(route);
  return {std::move(route), isNewTurn};
}

boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> AgentRuntimeTurns::handleStarted(
    ThreadID threadID, AgentTurnID turnID, std::string status, AgentRuntimeGeneration generation) {
  if (status != "inProgress") co_return AgentRuntimeTurnLifecycleFailure::startedTurnNotInProgress(std::move(status));
  const auto service = co_await peers_.modelServices.recorded(threadID);
  // The runtime went away or restarted during the lookup: this start belongs to no current launch.
  if (host_.runningGeneration() != generation) co_return AgentRuntimeTurnLifecycleFailure::runtimeGenerationUnavailable();
  auto activation = markActive(threadID, turnID);
  if (activation.isNewTurn) {
    activation.route.turn.activeErrorService = errorServiceOf(service);
    peers_.routes.commit(activation.route);
  }
  peers_.provenanceLedger.recordTurnStarted({generation, threadID, turnID});
  if (activation.isNewTurn && imageReferenceAuthorizer_) {
    imageReferenceAuthorizer_->activatePendingReferences(threadID, turnID);
  }
  publishLifecycleEvidence(AgentRuntimeTurnLifecycleEvidence::turnStarted(
      {generation, threadID, turnID, activation.route.turn.turnLifecycleRevision}));
  host_.unsubscribeThreadIfUnusedNow(threadID);
  co_return std::nullopt;
}

boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> AgentRuntimeTurns::handleCompleted(
    ThreadID threadID, AgentTurnID turnID, std::string status, AgentRuntimeGeneration generation,
    FailureEvidence failure, std::weak_ptr<void> lifetime) {
  const auto terminal = agentRuntimeTurnTerminalStatusFromWire(status);
  if (!terminal) co_return AgentRuntimeTurnLifecycleFailure::completedTurnNotTerminal(std::move(status));
  auto route = peers_.routes.route(threadID);
  // The runtime may repeat the completion of the turn a media recovery follows up: nothing changes.
  if (route.mediaRecovery && !route.turn.activeTurnID && route.turn.lastTurnCompletion &&
      route.turn.lastTurnCompletion->turnID == turnID && route.turn.lastTurnCompletion->status == *terminal) {
    co_return std::nullopt;
  }
  if (route.turn.activeTurnID && *route.turn.activeTurnID != turnID) {
    co_return AgentRuntimeTurnLifecycleFailure::completedTurnMismatch(*route.turn.activeTurnID, std::move(turnID));
  }
  if (route.turn.turnLifecycleRevision == std::numeric_limits<std::uint64_t>::max()) {
    co_return AgentRuntimeTurnLifecycleFailure::lifecycleRevisionExhausted(std::move(threadID));
  }
  // The follow-ups of a failure apply once, to the active turn's first completion.
  using Service = AgentRuntimeCorvaneBusinessErrorObservation::Service;
  const bool firstCompletionOfActiveTurn =
      route.turn.activeTurnID == turnID &&
      (!route.turn.lastTurnCompletion || route.turn.lastTurnCompletion->turnID != turnID);
  const bool refreshAccount =
      firstCompletionOfActiveTurn && failure.corvaneAccountRefusal && route.turn.activeErrorService == Service::corvane;
  const auto rejectedCredential = firstCompletionOfActiveTurn && route.turn.activeErrorService == Service::vodidud
                                      ? failure.rejectedVodiDUDCredential
                                      : std::nullopt;
  // Each refused user turn gets one recovery; the recovery's own continuation gets none.
  const bool recoverMedia = failure.refusedForMedia && *terminal == AgentRuntimeTurnTerminalStatus::failed &&
                            firstCompletionOfActiveTurn && route.turn.activeErrorService == Service::corvane &&
                            route.mediaContinuationTurnID != turnID;
  route.turn.activeTurnDeliveryLease = false;
  route.turn.activeTurnID.reset();
  route.turn.activeErrorService = AgentRuntimeCorvaneBusinessErrorObservation::Service::unknown;
  route.turn.activeVisionServiceSelection.reset();
  peers_.toolCalls.cancelTurn(threadID, turnID);
  ++route.turn.turnLifecycleRevision;
  const AgentRuntimeTurnCompletion completion{generation, threadID, turnID, *terminal,
                                              route.turn.turnLifecycleRevision};
  route.turn.lastTurnCompletion = completion;
  if (route.mediaRecovery && route.mediaRecovery->compactTurnID == turnID) route.mediaRecovery->compactRunning = false;
  std::optional<AgentMediaCompactCleanup> cleanup;
  if (route.lateCompactCleanup && route.lateCompactCleanup->turnID == turnID) {
    cleanup = std::exchange(route.lateCompactCleanup, std::nullopt);
  }
  peers_.routes.commit(std::move(route));
  // The relay scope a recovery left to this compaction closes with it.
  if (cleanup) co_await peers_.mediaRecovery.closeLateCompactCleanup(*cleanup);

  if (imageReferenceAuthorizer_) imageReferenceAuthorizer_->dropTurnReferences(threadID, turnID);
  if (host_.runningGeneration() == generation) {
    peers_.provenanceLedger.recordTurnCompleted({generation, threadID, turnID});
  }
  if (rejectedCredential) co_await peers_.modelServices.reportRejectedCredential(*rejectedCredential);
  if (refreshAccount) peers_.credentials.refreshAccountEvidence(lifetime);
  co_await peers_.toolCalls.releaseTurn(generation, threadID, turnID);
  publishLifecycleEvidence(AgentRuntimeTurnLifecycleEvidence::turnCompleted(completion));
  if (recoverMedia) peers_.mediaRecovery.begin(completion, std::move(lifetime));
  host_.unsubscribeThreadIfUnusedNow(threadID);
  co_return std::nullopt;
}

void AgentRuntimeTurns::publishLifecycleEvidence(const AgentRuntimeTurnLifecycleEvidence& evidence) {
  peers_.observers.publishTurnLifecycle(evidence, host_.runningGeneration());
}

AgentRuntimeTurnLifecycleSnapshot AgentRuntimeTurns::lifecycleSnapshot(const ThreadID& threadID) const {
  binding_.requireBusStrand();
  const auto generation = host_.runningGeneration();
  const auto found = peers_.routes.find(threadID);
  if (found == nullptr) return AgentRuntimeTurnLifecycleSnapshot::withoutRoute(generation);
  const auto& route = *found;
  return AgentRuntimeTurnLifecycleSnapshot{.generation = generation,
                                           .activeTurnID = route.turn.activeTurnID,
                                           .turnStartPending = route.turn.pendingTurnContext.has_value(),
                                           .lastCompletion = route.turn.lastTurnCompletion,
                                           .lifecycleRevision = route.turn.turnLifecycleRevision};
}

}  // namespace wayfern
