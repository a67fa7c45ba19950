// The bus's command path: admission, the payload bound, the gate, pending commands and the race of
// each request against its deadline.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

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

std::expected<VadedEncodedParams, AgentRuntimeBusFailure> AgentRuntimeBus::encodeCommandParams(
    const VadedJSONValue& params, AgentRuntimeMethod method) const {
  const auto maximumDepth = supervisor_->sidecar().configuration().fields().maximumClientJSONDepth;
  auto encoded = VadedEncodedParams::encode(params, maximumDepth);
  if (!encoded && encoded.error().kind() == VadedProtocolFailure::Case::maximumDepthExceeded) {
    // What the client gives for parameters its codec would not read back.
    return std::unexpected(
        AgentRuntimeBusFailure::fromClientFailure(method, VadedClientFailure::protocolFailure(encoded.error())));
  }
  if (!encoded) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::encodingFailed()));
  }
  // The byte count is the one the runtime's peers would see: "/" written as "\/".
  const auto size = encoded->byteCountWithEscapedSlashes();
  if (size > maximumCommandParamsByteCount) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(
        method, AgentRuntimePayloadFailure::byteLimitExceeded(maximumCommandParamsByteCount, size)));
  }
  return std::move(*encoded);
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::executeCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  // Encoded once, before the strand is entered; a failure is reported after the admission checks.
  auto encoded = encodeCommandParams(params, method);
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
    const auto recoveryCommand = self->mediaRecoveryCommandOf(method, params, threadID);
    if (recoveryCommand != MediaRecoveryCommand::none) {
      if (auto held = co_await self->holdMediaRecoveryCommand(*threadID, method, deadline); !held) {
        co_return std::unexpected(std::move(held.error()));
      }
    }
    if (auto admitted = co_await self->commandGate_->acquire(deadline); !admitted) {
      co_return std::unexpected(AgentRuntimeBusFailure::fromCommandGateFailure(method, admitted.error()));
    }
    // The slot was waited for: the runtime may have stopped or started again meanwhile.
    if (!self->observers_.acceptsWork() || self->runtimeGeneration_ != generation) {
      co_await self->commandGate_->release();
      co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    }
    // Checked with nothing awaited before the send: the recovery no longer holds when the user came first.
    if (recoveryCommand != MediaRecoveryCommand::none && !self->admitMediaRecoveryCommand(recoveryCommand, *threadID)) {
      co_await self->commandGate_->release();
      co_return std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(method, false));
    }
    const auto failedBeforeSending = threadID ? self->mediaRecoveryFailedTurnNow(*threadID) : std::nullopt;
    const VadedRequestOriginID originID{foundation::Uuid::random()};
    self->recordPendingCommand(originID, method, generation, responseChannelID, threadID, params, provenanceIntent);
    auto result =
        co_await self->raceEncodedRequest(method, std::move(params), std::move(*encoded), originID, deadline);
    if (result || result.error().requestMayHaveExecuted()) {
      self->noteUserWorkDuringMediaRecovery(method, recoveryCommand == MediaRecoveryCommand::continuation, threadID,
                                            failedBeforeSending);
    }
    if (result) {
      if (changesThreadConfiguration(method)) self->discardAllPrewarmedThreads();
      self->applyCommandResponse(originID, *result);
      self->takePendingCommand(originID, true);
      co_await self->commandGate_->release();
      co_return result;
    }
    if (keepsPendingCommand(result.error())) co_return result;
    self->takePendingCommand(originID, false);
    co_await self->commandGate_->release();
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
    reportError_({"runtime_request", code, code, std::move(context)});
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
      command.turnLifecycleRevision = route.turnLifecycleRevision;
    }
    request.turnLifecycleRevision = route.turnLifecycleRevision;
    request.activeTurnID = route.activeTurnID;
    threadRoutes_.commit(std::move(route));
  }
  command.submissionOrigin = buildSubmissionOrigin(request, params);
  pendingCommands_.insert_or_assign(originID, command);
  // The ledger's outcome concerns the provenance of the message, not the request: it is not looked at.
  if (command.submissionOrigin) turnSubmissionProvenanceLedger_.recordCandidate(*command.submissionOrigin);
  if (const auto steered = steeredTurnKey(request, params)) {
    turnSubmissionProvenanceLedger_.recordUnavailability(
        *steered, AgentRuntimeTurnSubmissionUnavailability::steeringMessageCannotEstablishInitialProvenance);
  }
}

std::optional<AgentRuntimePendingCommand> AgentRuntimeBus::takePendingCommand(const VadedRequestOriginID& originID,
                                                                              bool succeeded) {
  const auto found = pendingCommands_.find(originID);
  if (found == pendingCommands_.end()) return std::nullopt;
  auto command = std::move(found->second);
  pendingCommands_.erase(found);
  if (!succeeded && command.submissionOrigin) turnSubmissionProvenanceLedger_.recordRequestRejected(originID);
  if (command.threadID) {
    auto route = threadRoutes_.route(*command.threadID);
    route.pendingCommandOriginIDs.erase(originID);
    // No turn completed since the request went out: the turn it started keeps the route in use.
    if (succeeded && command.method == AgentRuntimeMethod::turnStart &&
        command.turnLifecycleRevision == route.turnLifecycleRevision) {
      route.activeTurnDeliveryLease = true;
    }
    threadRoutes_.commit(std::move(route));
    unsubscribeThreadIfUnusedNow(*command.threadID);
  }
  return command;
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::raceRequest(AgentRuntimeMethod method,
                                                                                    VadedJSONValue params,
                                                                                    VadedRequestOriginID originID,
                                                                                    Deadline deadline) {
  auto encoded = encodeCommandParams(params, method);
  if (!encoded) co_return std::unexpected(std::move(encoded.error()));
  co_return co_await raceEncodedRequest(method, std::move(params), std::move(*encoded), originID, deadline);
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::raceEncodedRequest(
    AgentRuntimeMethod method, VadedJSONValue params, VadedEncodedParams encoded, VadedRequestOriginID originID,
    Deadline deadline) {
  // The first to end decides; the other is cancelled and awaited, so the request's own end is known
  // even when the deadline came first.
  auto [order, requestError, outcome, deadlineError, signal] =
      co_await boost::asio::experimental::make_parallel_group(
          boost::asio::co_spawn(strand(), requestChild(method, std::move(params), std::move(encoded), originID), boost::asio::deferred),
          boost::asio::co_spawn(strand(), deadlineChild(deadline), boost::asio::deferred))
          .async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
  if (requestError) outcome = std::unexpected(std::nullopt);
  const bool requestFirst = order[0] == 0;
  const bool deadlinePassed = !requestFirst && !deadlineError && signal == DeadlineSignal::deadline;
  if (outcome) co_return std::move(*outcome);
  if (!outcome.error()) co_return std::unexpected(AgentRuntimeBusFailure::unexpectedRequestFailure(method, true));
  const auto& failure = *outcome.error();
  if (failure.kind() == VadedClientFailure::Case::requestCancelled) {
    const bool mayHaveExecuted = std::get<VadedClientFailure::RequestCancellation>(failure.payload()).requestMayHaveExecuted;
    co_return std::unexpected(deadlinePassed ? AgentRuntimeBusFailure::deadlineExceeded(method, mayHaveExecuted)
                                             : AgentRuntimeBusFailure::localWaitCancelled(method, mayHaveExecuted));
  }
  co_return std::unexpected(AgentRuntimeBusFailure::fromClientFailure(method, failure));
}

boost::asio::awaitable<AgentRuntimeBus::RequestOutcome> AgentRuntimeBus::requestChild(
    AgentRuntimeMethod method, VadedJSONValue params, VadedEncodedParams encoded, VadedRequestOriginID originID) {
  auto answer = co_await supervisor_->request(method, std::move(params), std::move(encoded), originID);
  if (!answer) co_return std::unexpected(std::optional<VadedClientFailure>(std::move(answer.error())));
  co_return std::move(*answer);
}

boost::asio::awaitable<AgentRuntimeBus::DeadlineSignal> AgentRuntimeBus::deadlineChild(Deadline deadline) {
  try {
    co_await clock_.sleepUntilContinuous(deadline);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    co_return DeadlineSignal::waitCancelled;
  }
  co_return DeadlineSignal::deadline;
}

boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> AgentRuntimeBus::pendingCommandsSnapshot() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> {
    std::vector<AgentRuntimePendingCommand> commands;
    for (const auto& [origin, command] : self->pendingCommands_) commands.push_back(command);
    co_return commands;
  });
}

}  // namespace wayfern
