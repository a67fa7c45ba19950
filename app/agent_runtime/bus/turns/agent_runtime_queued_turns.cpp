// The runtime's follow-up queue of a thread. A message added to it becomes a turn later, and
// "thread/queue/start" starts the next one: both are counted and checked like any turn the user
// submits, so a media recovery of the thread gives way to them, and the runtime is signed in with the
// account's current credential before they are sent.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/bus/turns/agent_runtime_turns.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeTurns::CommandResult> AgentRuntimeTurns::startQueued(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::threadQueueStart;
  // Counted before the first wait: a media recovery of the thread gives way, and the route stays.
  auto counted = beginIncomingRequest(threadID);
  auto finish = [&](CommandResult result) {
    endIncomingRequest(threadID, counted);
    return result;
  };
  if (auto waited = co_await peers_.mediaRecovery.waitForCommands(threadID, method, deadline); !waited) {
    co_return finish(std::unexpected(std::move(waited.error())));
  }
  if (auto modelService = co_await admitInput(threadID); !modelService) {
    co_return finish(std::unexpected(std::move(modelService.error())));
  }
  auto prepared = applyHostOwnedThread(std::move(params), method, threadID);
  if (!prepared) co_return finish(std::unexpected(std::move(prepared.error())));
  // The command path notes the user work for a media recovery and reports a failure.
  co_return finish(co_await host_.sendOwnCommand(method, std::move(*prepared), responseChannelID, threadID, deadline,
                                                 std::nullopt));
}

boost::asio::awaitable<AgentRuntimeTurns::CommandResult> AgentRuntimeTurns::addQueued(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::threadQueueAdd;
  // The message's submission time is the command's start, before any wait.
  const auto submittedAt = std::chrono::system_clock::now();
  auto counted = beginIncomingRequest(threadID);
  auto fail = [&](AgentRuntimeBusFailure failure) -> CommandResult {
    endIncomingRequest(threadID, counted);
    return std::unexpected(std::move(failure));
  };
  if (auto modelService = co_await admitInput(threadID); !modelService) {
    co_return fail(std::move(modelService.error()));
  }
  auto prepared = appendMessageSubmissionTime(std::move(params), method, submittedAt);
  if (prepared) prepared = applyHostOwnedThread(std::move(*prepared), method, threadID);
  if (!prepared) co_return fail(std::move(prepared.error()));
  // The command path notes the user work for a media recovery and reports a failure.
  auto result = co_await host_.sendOwnCommand(method, std::move(*prepared), responseChannelID, threadID, deadline,
                                              std::move(provenanceIntent));
  endIncomingRequest(threadID, counted);
  co_return result;
}

}  // namespace wayfern
