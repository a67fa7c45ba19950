// A message added to the runtime's follow-up queue becomes a turn later, so it is counted and checked
// like any turn the user submits: a media recovery of the thread gives way to it, and the runtime is
// signed in with the account's current credential before it is sent.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::addQueuedMessage(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   responseChannelID, deadline,
                   provenanceIntent = std::move(provenanceIntent)]() mutable -> boost::asio::awaitable<CommandResult> {
    auto adding = self->addQueuedMessageNow(std::move(threadID), std::move(params), responseChannelID, deadline,
                                            std::move(provenanceIntent));
    co_return co_await std::move(adding);
  });
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::addQueuedMessageNow(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  constexpr auto method = AgentRuntimeMethod::threadQueueAdd;
  // The message's submission time is the command's start, before any wait.
  const auto submittedAt = std::chrono::system_clock::now();
  auto counted = beginIncomingTurnRequest(threadID);
  auto fail = [&](AgentRuntimeBusFailure failure) -> CommandResult {
    endIncomingTurnRequest(threadID, counted);
    return std::unexpected(std::move(failure));
  };
  if (auto credential = co_await credentials_.ensureSynchronized(); !credential) {
    co_return fail(std::move(credential.error()));
  }
  // A thread whose turns ran on both services takes no more input, queued or not.
  if (auto modelService = co_await turnModelServiceNow(threadID); !modelService) {
    co_return fail(std::move(modelService.error()));
  }
  auto prepared = appendMessageSubmissionTime(std::move(params), method, submittedAt);
  if (prepared) prepared = applyHostOwnedThread(std::move(*prepared), method, threadID);
  if (!prepared) co_return fail(std::move(prepared.error()));
  // The command path notes the user work for a media recovery and reports a failure.
  auto result = co_await sendCommand(method, std::move(*prepared), responseChannelID, threadID, deadline,
                                     std::move(provenanceIntent));
  endIncomingTurnRequest(threadID, counted);
  co_return result;
}

}  // namespace wayfern
