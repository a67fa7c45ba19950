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

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/media_recovery/media_budget_rejection.hpp"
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

boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> AgentRuntimeBus::handleTurnLifecycleNotification(
    const std::string& method, const std::optional<VadedJSONValue>& params, const std::optional<ThreadID>& threadID) {
  requireOwnStrand();
  if (!isTurnLifecycleMethod(method)) co_return std::nullopt;
  auto turn = turnLifecycleParams(params, threadID, runtimeGeneration_);
  if (!turn) co_return std::move(turn.error());
  if (!runtimeGeneration_) co_return AgentRuntimeTurnLifecycleFailure::runtimeGenerationUnavailable();
  const auto generation = *runtimeGeneration_;
  if (method == kTurnStartedMethod) {
    co_return co_await handleTurnStarted(*threadID, std::move(turn->turnID), std::move(turn->status), generation);
  }
  using Observation = AgentRuntimeCorvaneBusinessErrorObservation;
  // Each reading applies only to a turn of its service, which the route knows; the readings need the
  // notification, which the completion handler does not keep.
  TurnFailureEvidence failure{
      .refusedForMedia = params && isMediaBudgetRejection(*params),
      .corvaneAccountRefusal = Observation::observeTurnFailure(method, params, Observation::Service::corvane),
      .rejectedVodiDUDCredential =
          Observation::rejectedVodiDUDCredentialRevision(method, params, Observation::Service::vodidud)};
  co_return co_await handleTurnCompleted(*threadID, std::move(turn->turnID), std::move(turn->status), generation,
                                         std::move(failure));
}

boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> AgentRuntimeBus::handleTurnStarted(
    ThreadID threadID, AgentTurnID turnID, std::string status, AgentRuntimeGeneration generation) {
  if (status != "inProgress") co_return AgentRuntimeTurnLifecycleFailure::startedTurnNotInProgress(std::move(status));
  const auto service = co_await threadModelServices_.recorded(threadID);
  // The runtime went away or restarted during the lookup: this start belongs to no current launch.
  if (runtimeGeneration_ != generation) co_return AgentRuntimeTurnLifecycleFailure::runtimeGenerationUnavailable();
  auto activation = markTurnActive(threadID, turnID);
  if (activation.isNewTurn) {
    activation.route.activeErrorService = errorServiceOf(service);
    threadRoutes_.commit(activation.route);
  }
  turnSubmissionProvenanceLedger_.recordTurnStarted({generation, threadID, turnID});
  if (activation.isNewTurn && imageGenerationReferenceAuthorizer_) {
    imageGenerationReferenceAuthorizer_->activatePendingReferences(threadID, turnID);
  }
  publishTurnLifecycleEvidence(AgentRuntimeTurnLifecycleEvidence::turnStarted(
      {generation, threadID, turnID, activation.route.turnLifecycleRevision}));
  unsubscribeThreadIfUnusedNow(threadID);
  co_return std::nullopt;
}

boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> AgentRuntimeBus::handleTurnCompleted(
    ThreadID threadID, AgentTurnID turnID, std::string status, AgentRuntimeGeneration generation,
    TurnFailureEvidence failure) {
  const auto terminal = agentRuntimeTurnTerminalStatusFromWire(status);
  if (!terminal) co_return AgentRuntimeTurnLifecycleFailure::completedTurnNotTerminal(std::move(status));
  auto route = threadRoutes_.route(threadID);
  // The runtime may repeat the completion of the turn a media recovery follows up: nothing changes.
  if (route.mediaRecovery && !route.activeTurnID && route.lastTurnCompletion &&
      route.lastTurnCompletion->turnID == turnID && route.lastTurnCompletion->status == *terminal) {
    co_return std::nullopt;
  }
  if (route.activeTurnID && *route.activeTurnID != turnID) {
    co_return AgentRuntimeTurnLifecycleFailure::completedTurnMismatch(*route.activeTurnID, std::move(turnID));
  }
  if (route.turnLifecycleRevision == std::numeric_limits<std::uint64_t>::max()) {
    co_return AgentRuntimeTurnLifecycleFailure::lifecycleRevisionExhausted(std::move(threadID));
  }
  // The follow-ups of a failure apply once, to the active turn's first completion.
  using Service = AgentRuntimeCorvaneBusinessErrorObservation::Service;
  const bool firstCompletionOfActiveTurn =
      route.activeTurnID == turnID && (!route.lastTurnCompletion || route.lastTurnCompletion->turnID != turnID);
  const bool refreshAccount = firstCompletionOfActiveTurn && failure.corvaneAccountRefusal &&
                              route.activeErrorService == Service::corvane;
  const auto rejectedCredential = firstCompletionOfActiveTurn && route.activeErrorService == Service::vodidud
                                      ? failure.rejectedVodiDUDCredential
                                      : std::nullopt;
  // Each refused user turn gets one recovery; the recovery's own continuation gets none.
  const bool recoverMedia = failure.refusedForMedia && *terminal == AgentRuntimeTurnTerminalStatus::failed &&
                            firstCompletionOfActiveTurn && route.activeErrorService == Service::corvane &&
                            route.mediaContinuationTurnID != turnID;
  route.activeTurnDeliveryLease = false;
  route.activeTurnID.reset();
  route.activeErrorService = AgentRuntimeCorvaneBusinessErrorObservation::Service::unknown;
  route.activeVisionServiceSelection.reset();
  dynamicToolCalls_.cancelTurn(threadID, turnID);
  ++route.turnLifecycleRevision;
  const AgentRuntimeTurnCompletion completion{generation, threadID, turnID, *terminal, route.turnLifecycleRevision};
  route.lastTurnCompletion = completion;
  if (route.mediaRecovery && route.mediaRecovery->compactTurnID == turnID) route.mediaRecovery->compactRunning = false;
  std::optional<AgentMediaCompactCleanup> cleanup;
  if (route.lateCompactCleanup && route.lateCompactCleanup->turnID == turnID) {
    cleanup = std::exchange(route.lateCompactCleanup, std::nullopt);
  }
  threadRoutes_.commit(std::move(route));
  // The relay scope a recovery left to this compaction closes with it.
  if (cleanup) co_await mediaRecovery_.closeLateCompactCleanup(*cleanup);

  if (imageGenerationReferenceAuthorizer_) imageGenerationReferenceAuthorizer_->dropTurnReferences(threadID, turnID);
  if (runtimeGeneration_ == generation) turnSubmissionProvenanceLedger_.recordTurnCompleted({generation, threadID, turnID});
  if (rejectedCredential) co_await threadModelServices_.reportRejectedCredential(*rejectedCredential);
  if (refreshAccount) credentials_.refreshAccountEvidence(weak_from_this());
  co_await dynamicToolCalls_.releaseTurn(generation, threadID, turnID);
  publishTurnLifecycleEvidence(AgentRuntimeTurnLifecycleEvidence::turnCompleted(completion));
  if (recoverMedia) mediaRecovery_.begin(completion, weak_from_this());
  unsubscribeThreadIfUnusedNow(threadID);
  co_return std::nullopt;
}

void AgentRuntimeBus::publishTurnLifecycleEvidence(const AgentRuntimeTurnLifecycleEvidence& evidence) {
  observers_.publishTurnLifecycle(evidence, runtimeGeneration_);
}

boost::asio::awaitable<void> AgentRuntimeBus::turnLifecycleChanges(std::shared_ptr<TurnLifecycleStream> stream,
                                                                   foundation::Uuid observerID) {
  return onStrand([self = shared_from_this(), stream = std::move(stream), observerID]() mutable
                  -> boost::asio::awaitable<void> {
    self->observers_.observeTurnLifecycle(std::move(stream), observerID, self->runtimeGeneration_);
    co_return;
  });
}

boost::asio::awaitable<AgentRuntimeTurnLifecycleSnapshot> AgentRuntimeBus::turnLifecycleSnapshot(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]()
                      -> boost::asio::awaitable<AgentRuntimeTurnLifecycleSnapshot> {
    const auto found = self->threadRoutes_.find(threadID);
    if (found == nullptr) {
      co_return AgentRuntimeTurnLifecycleSnapshot::withoutRoute(self->runtimeGeneration_);
    }
    const auto& route = *found;
    co_return AgentRuntimeTurnLifecycleSnapshot{.generation = self->runtimeGeneration_,
                                                .activeTurnID = route.activeTurnID,
                                                .turnStartPending = route.pendingTurnContext.has_value(),
                                                .lastCompletion = route.lastTurnCompletion,
                                                .lifecycleRevision = route.turnLifecycleRevision};
  });
}

}  // namespace wayfern
