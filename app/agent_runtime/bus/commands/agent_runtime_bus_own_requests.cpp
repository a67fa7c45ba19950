// What the core gives the owners that send requests of their own: runtime-scope and thread channels
// of the bus's own, closed again, their requests sent through the whole command path, and deliveries
// to the runtime's or a thread's consumers.
#include <utility>

#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

AgentRuntimeBusCore::ChannelResult AgentRuntimeBusCore::registerRuntimeChannel() {
  return registerChannel(AgentRuntimeDeliveryScope::runtime());
}

boost::asio::awaitable<AgentRuntimeBusCore::ChannelResult> AgentRuntimeBusCore::openAccountChannel() {
  co_return registerChannel(AgentRuntimeDeliveryScope::runtime());
}

boost::asio::awaitable<AgentRuntimeBusCore::ChannelResult> AgentRuntimeBusCore::openRecoveryChannel(ThreadID threadID) {
  co_return co_await openScopedChannel(AgentRuntimeDeliveryScope::thread(std::move(threadID)));
}

boost::asio::awaitable<void> AgentRuntimeBusCore::closeAccountChannel(AgentRuntimeDeliveryChannelID channelID) {
  co_await closeChannel(channelID, std::nullopt);
}

boost::asio::awaitable<void> AgentRuntimeBusCore::closeOwnChannel(AgentRuntimeDeliveryChannelID channelID) {
  co_await closeChannel(channelID, std::nullopt);
}

boost::asio::awaitable<void> AgentRuntimeBusCore::closeThreadChannel(AgentRuntimeDeliveryChannelID channelID,
                                                                     AgentRuntimeDeliveryChannelFailure failure) {
  co_await closeChannel(channelID, std::move(failure));
}

boost::asio::awaitable<AgentRuntimeBusCore::CommandResult> AgentRuntimeBusCore::sendAccountCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID, Deadline deadline) {
  co_return co_await sendCommand(method, std::move(params), channelID, std::nullopt, deadline, std::nullopt);
}

boost::asio::awaitable<AgentRuntimeBusCore::CommandResult> AgentRuntimeBusCore::sendOwnCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> intent) {
  co_return co_await sendCommand(method, std::move(params), channelID, std::move(threadID), deadline,
                                 std::move(intent));
}

boost::asio::awaitable<void> AgentRuntimeBusCore::deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure failure) {
  co_await deliverToScope(AgentRuntimeDelivery::routingFailure(std::move(failure), false), std::nullopt);
}

boost::asio::awaitable<void> AgentRuntimeBusCore::deliverToThread(AgentRuntimeDelivery delivery, ThreadID threadID) {
  co_await deliverToScope(std::move(delivery), std::move(threadID));
}

}  // namespace wayfern
