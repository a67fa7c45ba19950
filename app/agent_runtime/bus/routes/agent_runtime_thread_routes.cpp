#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"

#include <utility>

namespace wayfern {

AgentRuntimeThreadRoutes::AgentRuntimeThreadRoutes(AgentRuntimeBusStrandBinding binding,
                                                   std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore)
    : binding_(std::move(binding)), provenanceStore_(std::move(provenanceStore)) {}

AgentRuntimeThreadRouteState AgentRuntimeThreadRoutes::route(const ThreadID& threadID) const {
  binding_.requireBusStrand();
  if (const auto found = routes_.find(threadID); found != routes_.end()) return found->second;
  return AgentRuntimeThreadRouteState(threadID);
}

void AgentRuntimeThreadRoutes::commit(AgentRuntimeThreadRouteState route) {
  binding_.requireBusStrand();
  // The provenance store keeps the records of routed threads when it must make room.
  provenanceStore_->markThreadRouteLive(route.threadID, !route.isDroppable());
  if (route.isDroppable()) {
    routes_.erase(route.threadID);
  } else {
    auto threadID = route.threadID;
    routes_.insert_or_assign(std::move(threadID), std::move(route));
  }
  changed_.notify();
}

bool AgentRuntimeThreadRoutes::contains(const ThreadID& threadID) const {
  binding_.requireBusStrand();
  return routes_.contains(threadID);
}

const AgentRuntimeThreadRouteState* AgentRuntimeThreadRoutes::find(const ThreadID& threadID) const {
  binding_.requireBusStrand();
  const auto found = routes_.find(threadID);
  return found == routes_.end() ? nullptr : &found->second;
}

AgentRuntimeThreadRouteState* AgentRuntimeThreadRoutes::find(const ThreadID& threadID) {
  binding_.requireBusStrand();
  const auto found = routes_.find(threadID);
  return found == routes_.end() ? nullptr : &found->second;
}

const AgentRuntimeThreadRouteState& AgentRuntimeThreadRoutes::at(const ThreadID& threadID) const {
  binding_.requireBusStrand();
  return routes_.at(threadID);
}

const AgentRuntimeThreadRoutes::Table& AgentRuntimeThreadRoutes::all() const {
  binding_.requireBusStrand();
  return routes_;
}

std::size_t AgentRuntimeThreadRoutes::count() const {
  binding_.requireBusStrand();
  return routes_.size();
}

void AgentRuntimeThreadRoutes::indexServerRequest(const VadedRequestID& requestID, const ThreadID& threadID) {
  binding_.requireBusStrand();
  serverRequestThreads_.insert_or_assign(requestID, threadID);
}

void AgentRuntimeThreadRoutes::unindexServerRequest(const VadedRequestID& requestID) {
  binding_.requireBusStrand();
  serverRequestThreads_.erase(requestID);
}

std::optional<ThreadID> AgentRuntimeThreadRoutes::serverRequestThread(const VadedRequestID& requestID) const {
  binding_.requireBusStrand();
  const auto found = serverRequestThreads_.find(requestID);
  if (found == serverRequestThreads_.end()) return std::nullopt;
  return found->second;
}

bool AgentRuntimeThreadRoutes::indexesServerRequest(const VadedRequestID& requestID) const {
  binding_.requireBusStrand();
  return serverRequestThreads_.contains(requestID);
}

void AgentRuntimeThreadRoutes::forgetLaunchWork() {
  binding_.requireBusStrand();
  for (auto& [threadID, route] : routes_) {
    route.turn.incomingTurnRequests = 0;
    route.mediaRecovery.reset();
    route.lateCompactCleanup.reset();
    route.mediaContinuationTurnID.reset();
  }
  changed_.notify();
}

void AgentRuntimeThreadRoutes::clear() {
  binding_.requireBusStrand();
  routes_.clear();
  changed_.notify();
  serverRequestThreads_.clear();
}

void AgentRuntimeThreadRoutes::notifyChanged() {
  binding_.requireBusStrand();
  changed_.notify();
}

foundation::ChangeSignal& AgentRuntimeThreadRoutes::changes() { return changed_; }

AgentRuntimeThreadRoutes::Channel AgentRuntimeThreadRoutes::addChannel(AgentRuntimeDeliveryScope scope,
                                                                       std::int64_t capacity) {
  binding_.requireBusStrand();
  auto channel = AgentRuntimeDeliveryChannel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                                                     std::move(scope), capacity);
  channels_.emplace(channel->id(), channel);
  return channel;
}

AgentRuntimeThreadRoutes::Channel AgentRuntimeThreadRoutes::channel(
    const AgentRuntimeDeliveryChannelID& channelID) const {
  binding_.requireBusStrand();
  const auto found = channels_.find(channelID);
  return found == channels_.end() ? nullptr : found->second;
}

bool AgentRuntimeThreadRoutes::hasChannel(const AgentRuntimeDeliveryChannelID& channelID) const {
  binding_.requireBusStrand();
  return channels_.contains(channelID);
}

void AgentRuntimeThreadRoutes::forgetChannel(const AgentRuntimeDeliveryChannelID& channelID) {
  binding_.requireBusStrand();
  channels_.erase(channelID);
}

std::vector<AgentRuntimeThreadRoutes::Channel> AgentRuntimeThreadRoutes::channels() const {
  binding_.requireBusStrand();
  std::vector<Channel> all;
  for (const auto& [id, channel] : channels_) all.push_back(channel);
  return all;
}

std::vector<AgentRuntimeThreadRoutes::Channel> AgentRuntimeThreadRoutes::channelsOf(
    const std::optional<ThreadID>& threadID) const {
  binding_.requireBusStrand();
  std::vector<Channel> matching;
  for (const auto& [id, channel] : channels_) {
    if (channel->scope().threadID() == threadID) matching.push_back(channel);
  }
  return matching;
}

std::vector<AgentRuntimeThreadRoutes::Channel> AgentRuntimeThreadRoutes::takeChannels() {
  binding_.requireBusStrand();
  std::vector<Channel> taken;
  for (auto& [id, channel] : std::exchange(channels_, {})) taken.push_back(std::move(channel));
  return taken;
}

}  // namespace wayfern
