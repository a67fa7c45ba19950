// The bus's entries for the user's turns, handed to AgentRuntimeTurns on its strand, and the
// turn-lifecycle observers.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::startTurn(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeSourceWindowArgument sourceWindow,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent, AgentRuntimeDeliveryChannelID responseChannelID,
    Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   sourceWindow = std::move(sourceWindow), provenanceIntent = std::move(provenanceIntent),
                   responseChannelID, deadline]() mutable -> boost::asio::awaitable<CommandResult> {
    co_return co_await self->core_->turns().start(std::move(threadID), std::move(params), std::move(sourceWindow),
                                          std::move(provenanceIntent), responseChannelID, deadline);
  });
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::steerTurn(
    ThreadID threadID, VadedJSONValue params, AgentSubmissionSourceSnapshot source,
    std::optional<std::string> bridgeRequestID, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   source = std::move(source), bridgeRequestID = std::move(bridgeRequestID), responseChannelID,
                   deadline]() mutable -> boost::asio::awaitable<CommandResult> {
    co_return co_await self->core_->turns().steer(std::move(threadID), std::move(params), std::move(source),
                                          std::move(bridgeRequestID), responseChannelID, deadline);
  });
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::startQueuedTurn(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   responseChannelID, deadline]() mutable -> boost::asio::awaitable<CommandResult> {
    co_return co_await self->core_->turns().startQueued(std::move(threadID), std::move(params), responseChannelID, deadline);
  });
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::addQueuedMessage(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline,
    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   responseChannelID, deadline,
                   provenanceIntent = std::move(provenanceIntent)]() mutable -> boost::asio::awaitable<CommandResult> {
    co_return co_await self->core_->turns().addQueued(std::move(threadID), std::move(params), responseChannelID, deadline,
                                              std::move(provenanceIntent));
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::turnLifecycleChanges(std::shared_ptr<TurnLifecycleStream> stream,
                                                                   foundation::Uuid observerID) {
  return onStrand([self = shared_from_this(), stream = std::move(stream), observerID]() mutable
                  -> boost::asio::awaitable<void> {
    auto& launch = self->core_->launch();
    launch.observers().observeTurnLifecycle(std::move(stream), observerID, launch.generation());
    co_return;
  });
}

boost::asio::awaitable<AgentRuntimeTurnLifecycleSnapshot> AgentRuntimeBus::turnLifecycleSnapshot(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]()
                      -> boost::asio::awaitable<AgentRuntimeTurnLifecycleSnapshot> {
    co_return self->core_->turns().lifecycleSnapshot(threadID);
  });
}

}  // namespace wayfern
