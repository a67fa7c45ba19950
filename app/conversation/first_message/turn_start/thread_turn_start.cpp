#include "app/conversation/first_message/turn_start/thread_turn_start.hpp"

#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_turns.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/conversation/first_message/turn_start/turn_start_params.hpp"

namespace wayfern {

boost::asio::awaitable<void> handleThreadTurnStart(ConversationFirstMessageHost& host, ConversationBridgeCommand command,
                                                   std::optional<AgentTurnSourceWindow> sourceWindow,
                                                   AgentSubmissionAttemptKind attemptKind,
                                                   ConversationWebItemFailure::Case invalidRequestFailure,
                                                   const foundation::Clock& clock) {
  using Failure = ConversationWebItemFailure;
  std::optional<Failure> refusal;
  const auto threadID = host.threadID();
  const auto runtime = host.runtime();
  const auto channel = host.deliveryChannel();
  if (!threadID) {
    refusal = Failure::threadRequired();
  } else if (!isValidTurnStartParams(command.params)) {
    refusal = Failure(invalidRequestFailure);
  } else if (!runtime) {
    refusal = Failure::runtimeUnavailable(runtime.error());
  } else if (!channel) {
    refusal = Failure::documentNotReady();
  }
  if (refusal) {
    co_await host.sendFailure(command.requestID, command.generation, std::move(*refusal));
    co_return;
  }
  const auto deadline = clock.continuousNow() + std::chrono::milliseconds(command.deadlineMilliseconds);
  auto intent = recordTurnProvenance(*host.submissionProvenance(), *threadID, command.params, command.requestID,
                                     attemptKind, host.submissionSourceSnapshot());
  auto window = sourceWindow ? AgentRuntimeSourceWindowArgument::window(std::move(*sourceWindow))
                             : AgentRuntimeSourceWindowArgument::withoutWindow();
  const auto turns = busInterfaceOf<AgentRuntimeBusTurns>(*runtime);
  auto started = co_await turns->startTurn(*threadID, command.params, std::move(window), std::move(intent),
                                           channel->id(), deadline);
  if (!started) {
    co_await host.sendFailure(command.requestID, command.generation, Failure::runtime(std::move(started.error())));
    co_return;
  }
  co_await host.deliverCommandResult(command.requestID, command.generation, std::move(*started));
}

}  // namespace wayfern
