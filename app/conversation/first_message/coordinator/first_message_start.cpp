#include "app/conversation/first_message/coordinator/first_message_start.hpp"

#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turns.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"
#include "app/conversation/first_message/permissions/thread_permission_recovery.hpp"
#include "app/conversation/first_message/scope/conversation_scope_transition.hpp"
#include "app/conversation/first_message/turn_start/turn_start_params.hpp"

namespace wayfern {
namespace {

using StartFailure = ConversationWebItemFailure;

struct FirstMessageParams {
  VadedJSONValue thread;
  VadedJSONObject threadSettings;
  VadedJSONValue turn;
  ResolvedPermissionConfiguration permissions;
};

std::optional<FirstMessageParams> firstMessageParams(const VadedJSONValue& params) {
  const auto* thread = params.find("thread");
  const auto* settings = params.find("threadSettings");
  const auto* turn = params.find("turn");
  const auto* permissions = params.find("permissionConfiguration");
  if (!thread || !thread->ifObject() || !settings || !settings->ifObject() || !turn || !isValidTurnStartParams(*turn) ||
      !permissions || !permissions->ifObject()) {
    return std::nullopt;
  }
  auto configuration = decodePermissionConfiguration(*permissions->ifObject());
  if (!configuration) return std::nullopt;
  return FirstMessageParams{*thread, *settings->ifObject(), *turn, std::move(*configuration)};
}

// A coordinator failure: a thread it created is recorded for the page, unless the page moved on.
boost::asio::awaitable<void> answerCoordinatorFailure(ConversationFirstMessageHost& host,
                                                      const ConversationBridgeCommand& command,
                                                      ConversationFirstMessageCoordinator& coordinator,
                                                      ConversationFirstMessageCoordinatorFailure failure) {
  if (!co_await coordinator.isAbandoned()) {
    if (auto created = co_await coordinator.pendingThread()) {
      auto service = co_await coordinator.recordedModelService(*created);
      if (host.generation() != command.generation || host.threadID()) co_return;
      host.recordPendingCreatedThread(std::move(*created), std::move(service));
    }
  }
  co_await host.sendFailure(command.requestID, command.generation, StartFailure::firstMessage(std::move(failure)));
}

}  // namespace

boost::asio::awaitable<void> handleFirstMessageStart(ConversationFirstMessageHost& host, ConversationBridgeCommand command,
                                                     std::shared_ptr<AgentRuntimeBus> bus,
                                                     std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                     ThreadAdoptionLeaseReleasing& leases, const foundation::Clock& clock) {
  const auto refuse = [&](StartFailure failure) {
    return host.sendFailure(command.requestID, command.generation, std::move(failure));
  };
  if (host.threadID()) co_return (void)co_await refuse(StartFailure::unboundThreadRequired());
  if (!host.isCommandRegistered(command.requestID)) {
    co_return (void)co_await refuse(StartFailure::documentNotCurrent());
  }
  const auto coordinator = host.firstMessageCoordinator();
  if (!coordinator) co_return (void)co_await refuse(StartFailure::firstMessageCoordinatorMissing());
  auto params = firstMessageParams(command.params);
  if (!params) co_return (void)co_await refuse(StartFailure::firstMessagePayloadInvalid());
  if (auto unavailable = host.settingsUnavailable()) co_return (void)co_await refuse(StartFailure::settingsUnavailable(*unavailable));

  const auto deadline = clock.continuousNow() + std::chrono::milliseconds(command.deadlineMilliseconds);
  // A thread handed out for an earlier attempt whose page never moved is taken up again.
  auto receipt = host.unadoptedFirstMessageReceipt();
  host.setUnadoptedFirstMessageReceipt(std::nullopt);
  if (!receipt) {
    auto started = co_await coordinator->start(params->thread, bus, channel->id(), deadline);
    if (!started) co_return co_await answerCoordinatorFailure(host, command, *coordinator, std::move(started.error()));
    receipt = std::move(*started);
  }
  if (!host.workspaceURL()) host.setWorkspaceURL(receipt->workspaceURL);

  const ThreadID threadID = receipt->threadID;
  auto transition = co_await transitionConversationScope(host, threadID, command, bus, channel, leases);
  if (!transition) {
    if (!transition.error().threadAdopted) {
      // The page stayed where it was: the thread, still held by its lease, waits for the retry.
      host.setUnadoptedFirstMessageReceipt(std::move(receipt));
    } else if (!transition.error().adoptionLeaseReleased) {
      co_await leases.releaseThreadAdoptionLease(threadID);
    }
    co_await host.sendFailure(command.requestID, host.generation(), std::move(transition.error().failure));
    co_return;
  }
  const auto answerFailure = [&](StartFailure failure) {
    return host.sendFailure(command.requestID, transition->generation, std::move(failure));
  };

  auto snapshot = makeThreadPermissionRecoverySnapshot(host.threadID(),
                                                       host.workspaceURL().transform([](const auto& path) { return path.string(); }),
                                                       params->permissions);
  if (!snapshot) co_return (void)co_await answerFailure(StartFailure::invalidThreadPermissionRecoverySnapshot());
  if (params->threadSettings.contains("threadId")) {
    co_return (void)co_await answerFailure(StartFailure::runtimeAfterFirstMessageScopeTransition(
        AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::threadSettingsUpdate,
                                               AgentRuntimePayloadFailure::threadIdentifierMustBeHostOwned())));
  }
  params->threadSettings["threadId"] = threadID.rawValue();
  // The send reports its own failure, unless the wait was cancelled.
  const auto commands = busInterfaceOf<AgentRuntimeBusCommands>(bus);
  auto updated = co_await commands->sendCommand(AgentRuntimeMethod::threadSettingsUpdate,
                                                VadedJSONValue(std::move(params->threadSettings)),
                                                transition->channel->id(), threadID, deadline, std::nullopt);
  if (!updated) {
    co_return (void)co_await answerFailure(StartFailure::runtimeAfterFirstMessageScopeTransition(std::move(updated.error())));
  }
  if (auto stored = co_await host.storeThreadPermissionRecoverySnapshot(std::move(*snapshot)); !stored) {
    co_return (void)co_await answerFailure(StartFailure::settings(std::move(stored.error())));
  }

  auto intent = recordTurnProvenance(*host.submissionProvenance(), threadID, params->turn, command.requestID,
                                     AgentSubmissionAttemptKind::firstMessageTurn, host.submissionSourceSnapshot());
  auto window = host.sourceWindow() ? AgentRuntimeSourceWindowArgument::window(*host.sourceWindow())
                                    : AgentRuntimeSourceWindowArgument::withoutWindow();
  const auto turns = busInterfaceOf<AgentRuntimeBusTurns>(bus);
  auto turn = co_await turns->startTurn(threadID, std::move(params->turn), std::move(window), std::move(intent),
                                        transition->channel->id(), deadline);
  if (!turn) co_return (void)co_await answerFailure(StartFailure::runtimeAfterFirstMessageScopeTransition(std::move(turn.error())));
  VadedJSONValue answer(VadedJSONObject{{"thread", std::move(receipt->threadStartResponse)}, {"turn", std::move(*turn)}});
  co_await host.deliverCommandResult(command.requestID, transition->generation, std::move(answer));
}

boost::asio::awaitable<void> releaseUnadoptedFirstMessageThread(ConversationFirstMessageHost& host,
                                                                ThreadAdoptionLeaseReleasing& leases) {
  auto receipt = host.unadoptedFirstMessageReceipt();
  if (!receipt) co_return;
  host.setUnadoptedFirstMessageReceipt(std::nullopt);
  co_await leases.releaseThreadAdoptionLease(receipt->threadID);
}

}  // namespace wayfern
