// The bus's command path: admission, the pending commands' bookkeeping on the routes and the
// provenance ledger, and what a settled request changes. AgentRuntimeCommandPath runs the requests.
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using MediaRecoveryCommand = AgentRuntimeMediaRecovery::Command;

// A request that may have run keeps its pending command and gate slot while something will still
// settle them: its late response, once the client stopped waiting for a line it wrote, or the stop of
// a connection that ended. A relay step refused after the runtime's answer, or a request that threw,
// has no answer left to come.
bool keepsPendingCommand(const AgentRuntimeBusFailure& failure) {
  switch (failure.kind()) {
    case AgentRuntimeBusFailure::Case::deadlineExceeded:
    case AgentRuntimeBusFailure::Case::localWaitCancelled:
      return failure.requestMayHaveExecuted();
    case AgentRuntimeBusFailure::Case::transport:
      return failure.requestMayHaveExecuted() &&
             std::get<AgentRuntimeBusFailure::Transport>(failure.payload()).failure.kind() !=
                 VadedClientFailure::Case::relayControlFailed;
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

}  // namespace

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::executeCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  // Encoded once, before the strand is entered; a failure is reported after the admission checks.
  auto encoded = core_->commands().encode(params, method);
  return onStrand([self = shared_from_this(), method, params = std::move(params), encoded = std::move(encoded),
                   responseChannelID, threadID = std::move(threadID), deadline,
                   provenanceIntent = std::move(provenanceIntent)]() mutable -> boost::asio::awaitable<CommandResult> {
    co_return co_await self->core_->executeEncodedCommand(method, std::move(params), std::move(encoded),
                                                          responseChannelID, std::move(threadID), deadline,
                                                          std::move(provenanceIntent));
  });
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::sendCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  auto context = AgentRuntimeBusCore::requestReportContext(method, params, threadID);
  auto result = co_await executeCommand(method, std::move(params), responseChannelID, std::move(threadID), deadline,
                                        std::move(provenanceIntent));
  core_->reportRequestFailure(std::move(context), result);
  co_return result;
}

boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> AgentRuntimeBus::pendingCommandsSnapshot() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> {
    co_return self->core_->commands().pending();
  });
}

boost::asio::awaitable<AgentRuntimeBusCore::CommandResult> AgentRuntimeBusCore::executeEncodedCommand(
    AgentRuntimeMethod method, VadedJSONValue params, std::expected<VadedEncodedParams, AgentRuntimeBusFailure> encoded,
    AgentRuntimeDeliveryChannelID responseChannelID, std::optional<ThreadID> threadID, Deadline deadline,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  binding_.requireBusStrand();
  // A cancelled caller ends the steps below as values: an await that threw instead would keep the gate
  // slot and the pending command for good. The caller's own choice holds again for what it awaits next.
  const bool callerThrowsIfCancelled = co_await boost::asio::this_coro::throw_if_cancelled();
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  std::optional<CommandResult> result;
  std::exception_ptr escaped;
  try {
    result.emplace(co_await admitAndSendCommand(method, std::move(params), std::move(encoded), responseChannelID,
                                                std::move(threadID), deadline, std::move(provenanceIntent)));
  } catch (...) {
    escaped = std::current_exception();
  }
  co_await boost::asio::this_coro::throw_if_cancelled(callerThrowsIfCancelled);
  if (escaped) std::rethrow_exception(escaped);
  co_return std::move(*result);
}

boost::asio::awaitable<AgentRuntimeBusCore::CommandResult> AgentRuntimeBusCore::admitAndSendCommand(
    AgentRuntimeMethod method, VadedJSONValue params, std::expected<VadedEncodedParams, AgentRuntimeBusFailure> encoded,
    AgentRuntimeDeliveryChannelID responseChannelID, std::optional<ThreadID> threadID, Deadline deadline,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  // A handle on the live state: it also shows cancellations that arrive later.
  const boost::asio::cancellation_state cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) {
    co_return std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(method, false));
  }
  if (!launch_.acceptsWork() || !launch_.generation()) {
    co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  }
  const auto generation = *launch_.generation();
  if (!routes_.hasChannel(responseChannelID)) {
    co_return std::unexpected(AgentRuntimeBusFailure::deliveryChannelUnknown(responseChannelID));
  }
  if (!encoded) co_return std::unexpected(std::move(encoded.error()));
  const auto recoveryCommand = mediaRecovery_.commandOf(method, params, threadID);
  if (recoveryCommand != MediaRecoveryCommand::none) {
    if (auto held = co_await mediaRecovery_.holdCommand(*threadID, method, deadline); !held) {
      co_return std::unexpected(std::move(held.error()));
    }
  }
  if (auto admitted = co_await commands_.acquireSlot(deadline); !admitted) {
    co_return std::unexpected(AgentRuntimeBusFailure::fromCommandGateFailure(method, admitted.error()));
  }
  // The slot was waited for: the caller may have stopped waiting as it came, and the runtime may have
  // stopped or started again meanwhile. Nothing suspends from here to the send.
  if (foundation::isCancelled(cancellation)) {
    co_await commands_.releaseSlot();
    co_return std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(method, false));
  }
  if (!launch_.acceptsWork() || launch_.generation() != generation) {
    co_await commands_.releaseSlot();
    co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  }
  // Checked with nothing awaited before the send: the recovery no longer holds when the user came first.
  if (recoveryCommand != MediaRecoveryCommand::none && !mediaRecovery_.admitCommand(recoveryCommand, *threadID)) {
    co_await commands_.releaseSlot();
    co_return std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(method, false));
  }
  const auto failedBeforeSending = threadID ? mediaRecovery_.failedTurn(*threadID) : std::nullopt;
  const VadedRequestOriginID originID{foundation::Uuid::random()};
  recordPendingCommand(originID, method, generation, responseChannelID, threadID, params, provenanceIntent);
  auto result = co_await commands_.raceEncoded(method, std::move(params), std::move(*encoded), originID, deadline);
  if (result || result.error().requestMayHaveExecuted()) {
    mediaRecovery_.noteUserWork(method, recoveryCommand == MediaRecoveryCommand::continuation, threadID,
                                failedBeforeSending);
  }
  if (result) {
    if (changesThreadConfiguration(method)) prewarm_.discardAll(lifetime_);
    applyCommandResponse(originID, *result);
    takePendingCommand(originID, true);
    co_await commands_.releaseSlot();
    co_return result;
  }
  if (keepsPendingCommand(result.error())) co_return result;
  takePendingCommand(originID, false);
  co_await commands_.releaseSlot();
  co_return result;
}

boost::asio::awaitable<AgentRuntimeBusCore::CommandResult> AgentRuntimeBusCore::sendCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  auto context = requestReportContext(method, params, threadID);
  auto encoded = commands_.encode(params, method);
  auto result = co_await executeEncodedCommand(method, std::move(params), std::move(encoded), responseChannelID,
                                               std::move(threadID), deadline, std::move(provenanceIntent));
  reportRequestFailure(std::move(context), result);
  co_return result;
}

// The report's context: the method, the thread, and the model, provider and turn the params name.
std::map<std::string, std::string> AgentRuntimeBusCore::requestReportContext(AgentRuntimeMethod method,
                                                                             const VadedJSONValue& params,
                                                                             const std::optional<ThreadID>& threadID) {
  std::map<std::string, std::string> context{{"method", std::string(wireName(method))},
                                             {"threadId", threadID ? threadID->rawValue() : std::string()}};
  for (const char* key : {"model", "modelProvider", "turnId"}) {
    if (const auto* value = params.findString(key)) context.emplace(key, *value);
  }
  return context;
}

void AgentRuntimeBusCore::reportRequestFailure(std::map<std::string, std::string> context,
                                               const CommandResult& result) const {
  if (result || result.error().kind() == AgentRuntimeBusFailure::Case::localWaitCancelled) return;
  const auto code = result.error().diagnosticCode();
  records_.errorTelemetry().report({"runtime_request", code, code, std::move(context)});
}

void AgentRuntimeBusCore::recordPendingCommand(const VadedRequestOriginID& originID, AgentRuntimeMethod method,
                                               const AgentRuntimeGeneration& generation,
                                               AgentRuntimeDeliveryChannelID responseChannelID,
                                               const std::optional<ThreadID>& threadID, const VadedJSONValue& params,
                                               const std::optional<AgentSubmissionProvenanceIntent>& intent) {
  AgentRuntimePendingCommand command{responseChannelID, threadID, method, generation, std::nullopt, std::nullopt};
  AgentRuntimeSubmissionRequest request{.originID = originID,
                                        .method = method,
                                        .generation = generation,
                                        .currentGeneration = launch_.generation(),
                                        .threadID = threadID,
                                        .intent = intent,
                                        .turnLifecycleRevision = 0,
                                        .activeTurnID = std::nullopt};
  if (threadID) {
    auto route = routes_.route(*threadID);
    route.pendingCommandOriginIDs.insert(originID);
    if (method == AgentRuntimeMethod::turnStart || method == AgentRuntimeMethod::threadQueueAdd) {
      command.turnLifecycleRevision = route.turn.turnLifecycleRevision;
    }
    request.turnLifecycleRevision = route.turn.turnLifecycleRevision;
    request.activeTurnID = route.turn.activeTurnID;
    routes_.commit(std::move(route));
  }
  command.submissionOrigin = buildSubmissionOrigin(request, params);
  commands_.record(originID, command);
  // The ledger's outcome concerns the provenance of the message, not the request: it is not looked at.
  auto& ledger = records_.provenanceLedger();
  if (command.submissionOrigin) ledger.recordCandidate(*command.submissionOrigin);
  if (const auto steered = steeredTurnKey(request, params)) {
    ledger.recordUnavailability(*steered,
                                AgentRuntimeTurnSubmissionUnavailability::steeringMessageCannotEstablishInitialProvenance);
  }
}

std::optional<AgentRuntimePendingCommand> AgentRuntimeBusCore::takePendingCommand(const VadedRequestOriginID& originID,
                                                                                  bool succeeded) {
  auto command = commands_.take(originID);
  if (!command) return std::nullopt;
  if (!succeeded && command->submissionOrigin) records_.provenanceLedger().recordRequestRejected(originID);
  if (command->threadID) {
    auto route = routes_.route(*command->threadID);
    route.pendingCommandOriginIDs.erase(originID);
    // No turn completed since the request went out: the turn it started keeps the route in use.
    if (succeeded && command->method == AgentRuntimeMethod::turnStart &&
        command->turnLifecycleRevision == route.turn.turnLifecycleRevision) {
      route.turn.activeTurnDeliveryLease = true;
    }
    routes_.commit(std::move(route));
    unsubscribeThreadIfUnusedNow(*command->threadID);
  }
  return command;
}

// What the bus learns from a successful answer to one of its pending commands, whether its requester
// still waits or it came late.
void AgentRuntimeBusCore::applyCommandResponse(const VadedRequestOriginID& originID, const VadedJSONValue& response) {
  if (const auto* command = commands_.find(originID)) {
    records_.applyCommandResponse(*command, response, launch_.generation());
  }
}

}  // namespace wayfern
