#pragma once
// Whether the bus takes work, for the application model that publishes it and the views that follow it.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_work_availability.hpp"

namespace wayfern {

class AgentRuntimeBusWorkAvailability {
 public:
  virtual ~AgentRuntimeBusWorkAvailability() = default;

  // Observers first receive the current value, then every change; a slow observer holds only the
  // newest. An observer is forgotten once its consumer drops the stream.
  virtual boost::asio::awaitable<void> publishWorkAvailability(AgentRuntimeWorkAvailability availability) = 0;
  virtual boost::asio::awaitable<std::shared_ptr<AgentRuntimeWorkAvailabilityStream>> workAvailabilityUpdates() = 0;
};

}  // namespace wayfern
