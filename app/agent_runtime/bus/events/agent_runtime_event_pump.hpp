#pragma once
// AgentRuntimeEventPump: the one consumer of the runtime client's events while a launch runs. It takes
// the events that piled up in the client's queue together and hands them to the bus one at a time, in
// order, each to completion before the next; when the stream ends while the bus is not stopping, the
// bus tears the launch down.
//
// Bound to the bus's strand: the bus starts and stops it from its own bodies, and it reaches the bus
// only through `AgentRuntimeEventPumpHost`. Its task keeps the bus's `lifetime` alive while it runs.
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

// What the pump needs of the bus; called on its strand.
class AgentRuntimeEventPumpHost {
 public:
  virtual bool isStopping() const = 0;
  virtual boost::asio::awaitable<void> handleClientEvent(VadedClientEvent event) = 0;
  // The stream ended (with a failure, or nothing for a plain end) while the bus was not stopping.
  virtual boost::asio::awaitable<void> tearDownAfterEventStreamEnd(std::optional<VadedClientFailure> failure) = 0;

 protected:
  ~AgentRuntimeEventPumpHost() = default;
};

class AgentRuntimeEventPump {
 public:
  // The host outlives this object.
  AgentRuntimeEventPump(AgentRuntimeBusStrandBinding binding, AgentRuntimeEventPumpHost& host,
                        std::shared_ptr<AgentRuntimeSupervisor> supervisor);

  // Starts pumping the running launch's events.
  void start(std::weak_ptr<void> lifetime);
  // Cancels the pump and waits for it to end; an event on its way is dropped. Nothing when not started.
  boost::asio::awaitable<void> stop();

 private:
  static boost::asio::awaitable<void> run(AgentRuntimeEventPump* pump, std::weak_ptr<void> lifetime);
  boost::asio::awaitable<void> pump();

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeEventPumpHost& host_;
  const std::shared_ptr<AgentRuntimeSupervisor> supervisor_;
  std::optional<foundation::OwnedTask<void>> task_;
};

}  // namespace wayfern
