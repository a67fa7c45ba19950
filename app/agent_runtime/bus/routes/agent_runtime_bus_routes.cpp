// The bus's thread routes, its registry of delivery channels and delivery into them.
#include <utility>
#include <vector>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

AgentRuntimeThreadRouteState AgentRuntimeBus::threadRoute(const ThreadID& threadID) const {
  if (const auto found = threadRoutes_.find(threadID); found != threadRoutes_.end()) return found->second;
  return AgentRuntimeThreadRouteState(threadID);
}

void AgentRuntimeBus::commitThreadRoute(AgentRuntimeThreadRouteState route) {
  // The provenance store keeps the records of routed threads when it must make room.
  submissionProvenanceStore_->markThreadRouteLive(route.threadID, !route.isDroppable());
  if (route.isDroppable()) {
    threadRoutes_.erase(route.threadID);
  } else {
    auto threadID = route.threadID;
    threadRoutes_.insert_or_assign(std::move(threadID), std::move(route));
  }
  threadRoutesChanged_.notify();
}

AgentRuntimeBus::ChannelResult AgentRuntimeBus::registerChannel(AgentRuntimeDeliveryScope scope) {
  if (!observers_.acceptsWork()) return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  auto channel = AgentRuntimeDeliveryChannel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                                                     std::move(scope), deliveryCapacity);
  channels_.emplace(channel->id(), channel);
  return channel;
}

boost::asio::awaitable<AgentRuntimeBus::ChannelResult> AgentRuntimeBus::openScopedDeliveryChannel(
    AgentRuntimeDeliveryScope scope) {
  return onStrand([self = shared_from_this(), scope = std::move(scope)]() -> boost::asio::awaitable<ChannelResult> {
    auto channel = self->registerChannel(scope);
    if (!channel || !scope.threadID()) co_return channel;
    // Written back before the first await: the route now holds a channel and stays stored.
    auto route = self->threadRoute(*scope.threadID());
    route.deliveryChannelIDs.insert((*channel)->id());
    std::vector<AgentRuntimeDelivery> replay;
    for (const auto& [id, request] : route.pendingServerRequests) replay.push_back(request.delivery);
    if (route.unsubscribeFailure) {
      replay.push_back(AgentRuntimeDelivery::routingFailure(
          AgentRuntimeRoutingFailure::threadUnsubscribeFailed(*route.unsubscribeFailure), true));
    }
    self->submissionProvenanceStore_->markThreadRouteLive(route.threadID, true);
    self->threadRoutes_.insert_or_assign(route.threadID, std::move(route));
    self->threadRoutesChanged_.notify();
    for (auto& delivery : replay) co_await self->deliverToChannel(std::move(delivery), *channel);
    co_return channel;
  });
}

boost::asio::awaitable<AgentRuntimeBus::ChannelResult> AgentRuntimeBus::openDeliveryChannel() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<ChannelResult> {
    co_return self->registerChannel(AgentRuntimeDeliveryScope::runtime());
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::closeDeliveryChannel(
    AgentRuntimeDeliveryChannelID channelID, std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  return onStrand([self = shared_from_this(), channelID, failure = std::move(failure)]() -> boost::asio::awaitable<void> {
    const auto found = self->channels_.find(channelID);
    if (found == self->channels_.end()) co_return;
    const auto channel = found->second;
    self->forgetChannel(*channel);
    co_await channel->finish(failure);
  });
}

void AgentRuntimeBus::forgetChannel(const AgentRuntimeDeliveryChannel& channel) {
  channels_.erase(channel.id());
  // Their responses go elsewhere once they arrive.
  for (auto& [origin, command] : pendingCommands_) {
    if (command.responseChannelID == channel.id()) command.responseChannelID.reset();
  }
  const auto& threadID = channel.scope().threadID();
  if (!threadID || !threadRoutes_.contains(*threadID)) return;
  auto route = threadRoute(*threadID);
  route.deliveryChannelIDs.erase(channel.id());
  commitThreadRoute(std::move(route));
  unsubscribeThreadIfUnusedNow(*threadID);
}

boost::asio::awaitable<void> AgentRuntimeBus::deliverToChannel(AgentRuntimeDelivery delivery, Channel channel) {
  const auto outcome = co_await channel->deliver(std::move(delivery));
  // A channel that refused the item ended: it is dropped as if its consumer had closed it.
  if (outcome != AgentRuntimeDeliveryOutcome::accepted) forgetChannel(*channel);
}

boost::asio::awaitable<void> AgentRuntimeBus::deliverToScope(AgentRuntimeDelivery delivery,
                                                             std::optional<ThreadID> threadID) {
  if (const auto* routing = std::get_if<AgentRuntimeDelivery::RoutingFailure>(&delivery.payload());
      routing && !routing->replayed) {
    reportRoutingFailure(routing->failure, threadID);
  }
  // A snapshot, as deliveries may drop channels; the last one takes the item itself, not a copy.
  std::vector<Channel> matching;
  for (const auto& [id, channel] : channels_) {
    if (channel->scope().threadID() == threadID) matching.push_back(channel);
  }
  if (matching.empty()) co_return;
  for (std::size_t index = 0; index + 1 < matching.size(); ++index) co_await deliverToChannel(delivery, matching[index]);
  co_await deliverToChannel(std::move(delivery), matching.back());
}

boost::asio::awaitable<void> AgentRuntimeBus::finishAllDeliveryChannels(AgentRuntimeDeliveryChannelFailure failure) {
  const auto channels = std::exchange(channels_, {});
  pendingCommands_.clear();
  threadRoutes_.clear();
  threadRoutesChanged_.notify();
  pendingServerRequestRoutes_.clear();
  forgetThreadUnsubscribes();
  submissionProvenanceStore_->forgetLiveThreadRoutes();
  // Dropping the in-flight calls cancels their tasks: none of them is answered any more.
  dynamicToolCalls_.dropAll();
  for (const auto& [id, channel] : channels) co_await channel->finish(failure);
}

boost::asio::awaitable<AgentRuntimeThreadRouteState> AgentRuntimeBus::threadRouteSnapshot(ThreadID threadID) {
  // Spawned work must give a default-constructible value; a route has no default. A named body: g++ 12
  // destroys a lambda temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), threadID = std::move(threadID)]()
      -> boost::asio::awaitable<std::optional<AgentRuntimeThreadRouteState>> { co_return self->threadRoute(threadID); };
  auto route = co_await onStrand(std::move(body));
  co_return std::move(*route);
}

}  // namespace wayfern
