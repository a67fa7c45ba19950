// The bus's command path: admission, the pending commands' bookkeeping on the routes and the
// provenance ledger, and what a settled request changes. AgentRuntimeCommandPath runs the requests.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

using MediaRecoveryCommand = AgentRuntimeMediaRecovery::Command;

// A request that may have run keeps its pending command and gate slot for its late response.
bool keepsPendingCommand(const AgentRuntimeBusFailure& failure) {
  switch (failure.kind()) {
    case AgentRuntimeBusFailure::Case::deadlineExceeded:
    case AgentRuntimeBusFailure::Case::localWaitCancelled:
    case AgentRuntimeBusFailure::Case::unexpectedRequestFailure:
    case AgentRuntimeBusFailure::Case::transport:
      return failure.requestMayHaveExecuted();
    default:
      return false;
  }
}

// A thread prepared before such a change would not see it.
bool changesThreadConfiguration(AgentRuntimeMethod method) {
  switch (method) {
    case AgentRuntimeMethod::configBatchWrite:
    case AgentRuntimeMethod::mcpServerReload:
    case AgentRuntimeMethod::pluginInstall:
    case AgentRuntimeMethod::pluginUninstall:
    case AgentRuntimeMethod::marketplaceAdd:
    case AgentRuntimeMethod::marketplaceRemove:
    case AgentRuntimeMethod::marketplaceUpgrade:
      return true;
    default:
      return false;
  }
}

// The report's context: the method, the thread, and the model, provider and turn the params name.
std::map<std::string, std::string> requestReportContext(AgentRuntimeMethod method, const VadedJSONValue& params,
                                                        const std::optional<ThreadID>& threadID) {
  std::map<std::string, std::string> context{{"method", std::string(wireName(method))},
                                             {"threadId", threadID ? threadID->rawValue() : std::string()}};
  for (const char* key : {"model", "modelProvider", "turnId"}) {
    if (const auto* value = params.findString(key)) context.emplace(key, *value);
  }
  return context;
}

}  // namespace

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::executeCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  // Encoded once, before the strand is entered; a failure is reported after the admission checks.
  auto encoded = commands_.encode(params, method);
  return onStrand([self = shared_from_this(), method, params = std::move(params), encoded = std::move(encoded),
                   responseChannelID, threadID = std::move(threadID), deadline,
                   provenanceIntent = std::move(provenanceIntent)]() mutable -> boost::asio::awaitable<CommandResult> {
    if (!self->observers_.acceptsWork() || !self->runtimeGeneration_) {
      co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    }
    const auto generation = *self->runtimeGeneration_;
    if (!self->threadRoutes_.hasChannel(responseChannelID)) {
      co_return std::unexpected(AgentRuntimeBusFailure::deliveryChannelUnknown(responseChannelID));
    }
    if (!encoded) co_return std::unexpected(std::move(encoded.error()));
    const auto recoveryCommand = self->mediaRecovery_.commandOf(method, params, threadID);
    if (recoveryCommand != MediaRecoveryCommand::none) {
      if (auto held = co_await self->mediaRecovery_.holdCommand(*threadID, method, deadline); !held) {
        co_return std::unexpected(std::move(held.error()));
      }
    }
    if (auto admitted = co_await self->commands_.acquireSlot(deadline); !admitted) {
      co_return std::unexpected(AgentRuntimeBusFailure::fromCommandGateFailure(method, admitted.error()));
    }
    // The slot was waited for: the runtime may have stopped or started again meanwhile.
    if (!self->observers_.acceptsWork() || self->runtimeGeneration_ != generation) {
      co_await self->commands_.releaseSlot();
      co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    }
    // Checked with nothing awaited before the send: the recovery no longer holds when the user came first.
    if (recoveryCommand != MediaRecoveryCommand::none && !self->mediaRecovery_.admitCommand(recoveryCommand, *threadID)) {
      co_await self->commands_.releaseSlot();
      co_return std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(method, false));
    }
    const auto failedBeforeSending = threadID ? self->mediaRecovery_.failedTurn(*threadID) : std::nullopt;
    const VadedRequestOriginID originID{foundation::Uuid::random()};
    self->recordPendingCommand(originID, method, generation, responseChannelID, threadID, params, provenanceIntent);
    auto result =
        co_await self->commands_.raceEncoded(method, std::move(params), std::move(*encoded), originID, deadline);
    if (result || result.error().requestMayHaveExecuted()) {
      self->mediaRecovery_.noteUserWork(method, recoveryCommand == MediaRecoveryCommand::continuation, threadID,
                                            failedBeforeSending);
    }
    if (result) {
      if (changesThreadConfiguration(method)) self->prewarm_.discardAll(self->weak_from_this());
      self->applyCommandResponse(originID, *result);
      self->takePendingCommand(originID, true);
      co_await self->commands_.releaseSlot();
      co_return result;
    }
    if (keepsPendingCommand(result.error())) co_return result;
    self->takePendingCommand(originID, false);
    co_await self->commands_.releaseSlot();
    co_return result;
  });
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::sendCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  auto context = requestReportContext(method, params, threadID);
  auto result = co_await executeCommand(method, std::move(params), responseChannelID, std::move(threadID), deadline,
                                        std::move(provenanceIntent));
  if (!result && result.error().kind() != AgentRuntimeBusFailure::Case::localWaitCancelled) {
    const auto code = result.error().diagnosticCode();
    errorTelemetry_.report({"runtime_request", code, code, std::move(context)});
  }
  co_return result;
}

void AgentRuntimeBus::recordPendingCommand(const VadedRequestOriginID& originID, AgentRuntimeMethod method,
                                           const AgentRuntimeGeneration& generation,
                                           AgentRuntimeDeliveryChannelID responseChannelID,
                                           const std::optional<ThreadID>& threadID, const VadedJSONValue& params,
                                           const std::optional<AgentSubmissionProvenanceIntent>& intent) {
  AgentRuntimePendingCommand command{responseChannelID, threadID, method, generation, std::nullopt, std::nullopt};
  AgentRuntimeSubmissionRequest request{.originID = originID,
                                        .method = method,
                                        .generation = generation,
                                        .currentGeneration = runtimeGeneration_,
                                        .threadID = threadID,
                                        .intent = intent,
                                        .turnLifecycleRevision = 0,
                                        .activeTurnID = std::nullopt};
  if (threadID) {
    auto route = threadRoutes_.route(*threadID);
    route.pendingCommandOriginIDs.insert(originID);
    if (method == AgentRuntimeMethod::turnStart || method == AgentRuntimeMethod::threadQueueAdd) {
      command.turnLifecycleRevision = route.turn.turnLifecycleRevision;
    }
    request.turnLifecycleRevision = route.turn.turnLifecycleRevision;
    request.activeTurnID = route.turn.activeTurnID;
    threadRoutes_.commit(std::move(route));
  }
  command.submissionOrigin = buildSubmissionOrigin(request, params);
  commands_.record(originID, command);
  // The ledger's outcome concerns the provenance of the message, not the request: it is not looked at.
  if (command.submissionOrigin) turnSubmissionProvenanceLedger_.recordCandidate(*command.submissionOrigin);
  if (const auto steered = steeredTurnKey(request, params)) {
    turnSubmissionProvenanceLedger_.recordUnavailability(
        *steered, AgentRuntimeTurnSubmissionUnavailability::steeringMessageCannotEstablishInitialProvenance);
  }
}

std::optional<AgentRuntimePendingCommand> AgentRuntimeBus::takePendingCommand(const VadedRequestOriginID& originID,
                                                                              bool succeeded) {
  auto command = commands_.take(originID);
  if (!command) return std::nullopt;
  if (!succeeded && command->submissionOrigin) turnSubmissionProvenanceLedger_.recordRequestRejected(originID);
  if (command->threadID) {
    auto route = threadRoutes_.route(*command->threadID);
    route.pendingCommandOriginIDs.erase(originID);
    // No turn completed since the request went out: the turn it started keeps the route in use.
    if (succeeded && command->method == AgentRuntimeMethod::turnStart &&
        command->turnLifecycleRevision == route.turn.turnLifecycleRevision) {
      route.turn.activeTurnDeliveryLease = true;
    }
    threadRoutes_.commit(std::move(route));
    unsubscribeThreadIfUnusedNow(*command->threadID);
  }
  return command;
}

boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> AgentRuntimeBus::pendingCommandsSnapshot() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> {
    co_return self->commands_.pending();
  });
}

}  // namespace wayfern
