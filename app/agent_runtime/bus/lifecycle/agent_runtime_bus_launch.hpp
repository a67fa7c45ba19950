#pragma once
// AgentRuntimeBusLaunch: the runtime's launches as the bus sees them. The supervisor of the
// app-server process and the clock the bus was composed with, the runtime generation running now,
// whether the bus is stopping, its work availability with the observers of what it tells of its own
// accord, and the event pump that runs while a launch does.
//
// Bound to the bus's strand: the bus's core reads and changes it from its own bodies.
#include <memory>
#include <optional>

#include "app/agent_runtime/bus/events/agent_runtime_event_pump.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_observers.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class AgentRuntimeBusLaunch {
 public:
  // The pump's host and the clock outlive this object.
  AgentRuntimeBusLaunch(AgentRuntimeBusStrandBinding binding, AgentRuntimeEventPumpHost& pumpHost,
                        std::shared_ptr<AgentRuntimeSupervisor> supervisor, foundation::Clock& clock);

  // Set at creation, never replaced.
  const std::shared_ptr<AgentRuntimeSupervisor>& supervisor() const { return supervisor_; }
  foundation::Clock& clock() const { return clock_; }

  AgentRuntimeBusObservers& observers() { return observers_; }
  AgentRuntimeEventPump& eventPump() { return eventPump_; }

  // Strand only.
  const std::optional<AgentRuntimeGeneration>& generation() const;
  bool isStopping() const;
  void setStopping(bool stopping);
  // Whether the bus accepts work: its availability is `available`.
  bool acceptsWork() const { return observers_.acceptsWork(); }

  // Makes `generation` the running one and tells the observers: the end first, then the new
  // generation; each to the turn-lifecycle observers, then the conversation-list observers. The caller
  // has checked that it changes.
  void switchGeneration(std::optional<AgentRuntimeGeneration> generation);

 private:
  const AgentRuntimeBusStrandBinding binding_;
  const std::shared_ptr<AgentRuntimeSupervisor> supervisor_;
  foundation::Clock& clock_;
  AgentRuntimeBusObservers observers_;
  // Per launch: it runs while a launch does.
  AgentRuntimeEventPump eventPump_;
  std::optional<AgentRuntimeGeneration> generation_;
  bool isStopping_ = false;
};

}  // namespace wayfern
