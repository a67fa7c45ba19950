#pragma once
// AgentRuntimeThreadSubscriptions: the runtime's subscription to threads. A thread is marked
// subscribed when it is started or resumed, given back with "thread/unsubscribe" as soon as nothing in
// the application uses it (one request at a time per thread, each a task of its own through the
// command gate), and settled by the answer, whether it comes in time or late. The subscription state
// and its failure live on the thread routes.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeThreadSubscriptionHost`. Its tasks reach it only while the bus's `lifetime` is
// alive, and keep that alive while they run.
#include <memory>
#include <optional>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/commands/agent_runtime_command_path.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// What the subscriptions need of the bus; called on its strand.
class AgentRuntimeThreadSubscriptionHost {
 public:
  virtual std::optional<AgentRuntimeGeneration> runningGeneration() const = 0;
  virtual bool acceptsWork() const = 0;
  virtual boost::asio::awaitable<void> deliverToThread(AgentRuntimeDelivery delivery, ThreadID threadID) = 0;
  virtual boost::asio::awaitable<void> closeThreadChannel(AgentRuntimeDeliveryChannelID channelID,
                                                          AgentRuntimeDeliveryChannelFailure failure) = 0;
  // The tool providers drop what they kept for a thread the runtime no longer serves.
  virtual boost::asio::awaitable<void> releaseDynamicToolThread(AgentRuntimeGeneration generation,
                                                               ThreadID threadID) = 0;

 protected:
  ~AgentRuntimeThreadSubscriptionHost() = default;
};

class AgentRuntimeThreadSubscriptions {
 public:
  // The host, the routes, the command path and the clock outlive this object.
  AgentRuntimeThreadSubscriptions(AgentRuntimeBusStrandBinding binding, AgentRuntimeThreadSubscriptionHost& host,
                                  AgentRuntimeThreadRoutes& routes, AgentRuntimeCommandPath& commands,
                                  foundation::Clock& clock);

  // The runtime subscribed to the thread; an adoption also takes a lease on its route.
  void markSubscribed(const ThreadID& threadID, bool adoption, std::weak_ptr<void> lifetime);
  // Gives the subscription back once nothing uses the thread.
  void unsubscribeIfUnused(const ThreadID& threadID, std::weak_ptr<void> lifetime);
  // True when the answer belonged to an unsubscribe: it is consumed here.
  boost::asio::awaitable<bool> handleLateResponse(const VadedClientEvent::LateResponse& response);
  // Forgets every unsubscribe in flight: each ends with its request, when the runtime stops, and then
  // touches nothing.
  void clear();

 private:
  bool hasUnsubscribeInFlight(const ThreadID& threadID) const;
  void forgetTask(const ThreadID& threadID, const VadedRequestOriginID& originID);
  static boost::asio::awaitable<void> run(AgentRuntimeThreadSubscriptions* subscriptions,
                                          std::weak_ptr<void> lifetime, ThreadID threadID,
                                          VadedRequestOriginID originID);
  boost::asio::awaitable<void> perform(ThreadID threadID, VadedRequestOriginID originID);
  boost::asio::awaitable<void> complete(ThreadID threadID, VadedRequestOriginID originID);
  boost::asio::awaitable<void> fail(ThreadID threadID, VadedRequestOriginID originID,
                                    AgentRuntimeThreadUnsubscribeFailure failure);
  boost::asio::awaitable<void> closeThreadChannels(const ThreadID& threadID);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeThreadSubscriptionHost& host_;
  AgentRuntimeThreadRoutes& routes_;
  AgentRuntimeCommandPath& commands_;
  foundation::Clock& clock_;
  // The thread of each unsubscribe request in flight.
  std::unordered_map<VadedRequestOriginID, ThreadID> origins_;
  // The origin of each thread's unsubscribe task.
  std::unordered_map<ThreadID, VadedRequestOriginID> tasks_;
};

}  // namespace wayfern
