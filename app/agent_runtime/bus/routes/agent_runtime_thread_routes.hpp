#pragma once
// AgentRuntimeThreadRoutes: the bus's table of thread routes, the index of the threads its pending
// server requests arrived for, its registry of delivery channels and the signal the waits on a
// thread's recovery or turn requests watch. A route missing from the table reads as the fresh route;
// a route written back is dropped once nothing holds it, and the provenance store learns whether the
// thread is still routed.
//
// Bound to the bus's strand: the bus calls it from its own bodies.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_route_state.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"
#include "foundation/concurrency/change_signal.hpp"

namespace wayfern {

class AgentRuntimeThreadRoutes {
 public:
  // How many deliveries a channel holds before its consumer falls behind.
  static constexpr std::int64_t deliveryCapacity = 20'000;

  using Channel = std::shared_ptr<AgentRuntimeDeliveryChannel>;
  using Table = std::unordered_map<ThreadID, AgentRuntimeThreadRouteState>;

  AgentRuntimeThreadRoutes(AgentRuntimeBusStrandBinding binding,
                           std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore);

  // The thread's route, copied out; the fresh route when none is stored.
  AgentRuntimeThreadRouteState route(const ThreadID& threadID) const;
  // Writes the route back (or drops it when nothing holds it) and notifies the waits.
  void commit(AgentRuntimeThreadRouteState route);
  bool contains(const ThreadID& threadID) const;
  // The stored route; none when the thread has no route. A change made in place is followed by
  // `notifyChanged()`.
  const AgentRuntimeThreadRouteState* find(const ThreadID& threadID) const;
  AgentRuntimeThreadRouteState* find(const ThreadID& threadID);
  // The stored route of a thread known to have one; a missing one throws std::out_of_range.
  const AgentRuntimeThreadRouteState& at(const ThreadID& threadID) const;
  const Table& all() const;
  std::size_t count() const;
  // The index of pending server requests: the thread whose route holds each one, kept in step with
  // the routes by the callers that add or remove a request.
  void indexServerRequest(const VadedRequestID& requestID, const ThreadID& threadID);
  void unindexServerRequest(const VadedRequestID& requestID);
  std::optional<ThreadID> serverRequestThread(const VadedRequestID& requestID) const;
  bool indexesServerRequest(const VadedRequestID& requestID) const;
  // A new launch: what its recovery and turn requests left on the routes goes; the routes stay.
  void forgetLaunchWork();
  // The runtime stopped: no route or indexed server request is kept.
  void clear();
  void notifyChanged();
  // Notified after every change of a route.
  foundation::ChangeSignal& changes();

  Channel addChannel(AgentRuntimeDeliveryScope scope, std::int64_t capacity);
  // The registered channel; none when `channelID` is not registered.
  Channel channel(const AgentRuntimeDeliveryChannelID& channelID) const;
  bool hasChannel(const AgentRuntimeDeliveryChannelID& channelID) const;
  void forgetChannel(const AgentRuntimeDeliveryChannelID& channelID);
  // Snapshots, as deliveries may drop channels: every channel, or those of one scope's thread.
  std::vector<Channel> channels() const;
  std::vector<Channel> channelsOf(const std::optional<ThreadID>& threadID) const;
  // Every channel, taken out of the registry.
  std::vector<Channel> takeChannels();

  // The store that learns whether a thread is still routed; set at creation, never replaced.
  const std::shared_ptr<AgentSubmissionProvenanceStore>& provenanceStore() const { return provenanceStore_; }

 private:
  const AgentRuntimeBusStrandBinding binding_;
  const std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore_;
  Table routes_;
  std::unordered_map<VadedRequestID, ThreadID> serverRequestThreads_;
  std::unordered_map<AgentRuntimeDeliveryChannelID, Channel> channels_;
  foundation::ChangeSignal changed_;
};

}  // namespace wayfern
