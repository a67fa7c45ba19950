// The queued turn start: "thread/queue/start" starts the next turn from the runtime's follow-up queue,
// so it is counted and checked like any turn the user submits.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::startQueuedTurn(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   responseChannelID, deadline]() mutable -> boost::asio::awaitable<CommandResult> {
    constexpr auto method = AgentRuntimeMethod::threadQueueStart;
    // Counted before the first wait: a media recovery of the thread gives way, and the route stays.
    auto counted = self->beginIncomingTurnRequest(threadID);
    auto finish = [&](CommandResult result) {
      self->endIncomingTurnRequest(threadID, counted);
      return result;
    };
    if (auto waited = co_await self->mediaRecovery_.waitForCommands(threadID, method, deadline); !waited) {
      co_return finish(std::unexpected(std::move(waited.error())));
    }
    if (auto credential = co_await self->credentials_.ensureSynchronized(); !credential) {
      co_return finish(std::unexpected(std::move(credential.error())));
    }
    // A thread whose turns ran on both services cannot take another.
    if (auto modelService = co_await self->turnModelServiceNow(threadID); !modelService) {
      co_return finish(std::unexpected(std::move(modelService.error())));
    }
    auto prepared = applyHostOwnedThread(std::move(params), method, threadID);
    if (!prepared) co_return finish(std::unexpected(std::move(prepared.error())));
    // The command path notes the user work for a media recovery and reports a failure.
    co_return finish(co_await self->sendCommand(method, std::move(*prepared), responseChannelID, threadID, deadline,
                                                std::nullopt));
  });
}

}  // namespace wayfern
