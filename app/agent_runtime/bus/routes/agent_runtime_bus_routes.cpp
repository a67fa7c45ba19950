// The bus's thread routes, its registry of delivery channels and delivery into them.
#include <utility>
#include <vector>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::ChannelResult> AgentRuntimeBus::openScopedDeliveryChannel(
    AgentRuntimeDeliveryScope scope) {
  return onStrand([self = shared_from_this(), scope = std::move(scope)]() -> boost::asio::awaitable<ChannelResult> {
    co_return co_await self->core_->openScopedChannel(scope);
  });
}

boost::asio::awaitable<AgentRuntimeBus::ChannelResult> AgentRuntimeBus::openDeliveryChannel() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<ChannelResult> {
    co_return self->core_->registerChannel(AgentRuntimeDeliveryScope::runtime());
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::closeDeliveryChannel(
    AgentRuntimeDeliveryChannelID channelID, std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  return onStrand([self = shared_from_this(), channelID, failure = std::move(failure)]() -> boost::asio::awaitable<void> {
    co_await self->core_->closeChannel(channelID, failure);
  });
}

boost::asio::awaitable<AgentRuntimeThreadRouteState> AgentRuntimeBus::threadRouteSnapshot(ThreadID threadID) {
  // Spawned work must give a default-constructible value; a route has no default. A named body: g++ 12
  // destroys a lambda temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), threadID = std::move(threadID)]()
      -> boost::asio::awaitable<std::optional<AgentRuntimeThreadRouteState>> {
    co_return self->core_->routes().route(threadID);
  };
  auto route = co_await onStrand(std::move(body));
  co_return std::move(*route);
}

AgentRuntimeBusCore::ChannelResult AgentRuntimeBusCore::registerChannel(AgentRuntimeDeliveryScope scope) {
  binding_.requireBusStrand();
  if (!launch_.acceptsWork()) return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  return routes_.addChannel(std::move(scope), AgentRuntimeThreadRoutes::deliveryCapacity);
}

boost::asio::awaitable<AgentRuntimeBusCore::ChannelResult> AgentRuntimeBusCore::openScopedChannel(
    AgentRuntimeDeliveryScope scope) {
  auto channel = registerChannel(scope);
  if (!channel || !scope.threadID()) co_return channel;
  // Written back before the first await: the route now holds a channel and stays stored.
  auto route = routes_.route(*scope.threadID());
  route.deliveryChannelIDs.insert((*channel)->id());
  std::vector<AgentRuntimeDelivery> replay;
  for (const auto& [id, request] : route.pendingServerRequests) replay.push_back(request.delivery);
  if (route.unsubscribeFailure) {
    replay.push_back(AgentRuntimeDelivery::routingFailure(
        AgentRuntimeRoutingFailure::threadUnsubscribeFailed(*route.unsubscribeFailure), true));
  }
  routes_.commit(std::move(route));
  for (auto& delivery : replay) co_await deliverToChannel(std::move(delivery), *channel);
  co_return channel;
}

boost::asio::awaitable<void> AgentRuntimeBusCore::closeChannel(
    AgentRuntimeDeliveryChannelID channelID, std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  const auto channel = routes_.channel(channelID);
  if (!channel) co_return;
  forgetChannel(*channel);
  co_await channel->finish(failure);
}

void AgentRuntimeBusCore::forgetChannel(const AgentRuntimeDeliveryChannel& channel) {
  routes_.forgetChannel(channel.id());
  // Their responses go elsewhere once they arrive.
  commands_.detachResponseChannel(channel.id());
  const auto& threadID = channel.scope().threadID();
  if (!threadID || !routes_.contains(*threadID)) return;
  auto route = routes_.route(*threadID);
  route.deliveryChannelIDs.erase(channel.id());
  routes_.commit(std::move(route));
  unsubscribeThreadIfUnusedNow(*threadID);
}

boost::asio::awaitable<void> AgentRuntimeBusCore::deliverToChannel(AgentRuntimeDelivery delivery, Channel channel) {
  const auto outcome = co_await channel->deliver(std::move(delivery));
  // A channel that refused the item ended: it is dropped as if its consumer had closed it.
  if (outcome != AgentRuntimeDeliveryOutcome::accepted) forgetChannel(*channel);
}

boost::asio::awaitable<void> AgentRuntimeBusCore::deliverToScope(AgentRuntimeDelivery delivery,
                                                                 std::optional<ThreadID> threadID) {
  if (const auto* routing = std::get_if<AgentRuntimeDelivery::RoutingFailure>(&delivery.payload());
      routing && !routing->replayed) {
    records_.errorTelemetry().reportRoutingFailure(routing->failure, threadID, launch_.generation());
  }
  // A snapshot, as deliveries may drop channels; the last one takes the item itself, not a copy.
  const auto matching = routes_.channelsOf(threadID);
  if (matching.empty()) co_return;
  for (std::size_t index = 0; index + 1 < matching.size(); ++index) co_await deliverToChannel(delivery, matching[index]);
  co_await deliverToChannel(std::move(delivery), matching.back());
}

boost::asio::awaitable<void> AgentRuntimeBusCore::finishAllDeliveryChannels(AgentRuntimeDeliveryChannelFailure failure) {
  const auto channels = routes_.takeChannels();
  commands_.clear();
  routes_.clear();
  subscriptions_.clear();
  records_.provenanceStore()->forgetLiveThreadRoutes();
  // Dropping the in-flight calls cancels their tasks: none of them is answered any more.
  toolCalls_.dropAll();
  for (const auto& channel : channels) co_await channel->finish(failure);
}

}  // namespace wayfern
