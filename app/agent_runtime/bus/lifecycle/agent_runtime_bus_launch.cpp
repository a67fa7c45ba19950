#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_launch.hpp"

#include <utility>

namespace wayfern {

AgentRuntimeBusLaunch::AgentRuntimeBusLaunch(AgentRuntimeBusStrandBinding binding, AgentRuntimeEventPumpHost& pumpHost,
                                             std::shared_ptr<AgentRuntimeSupervisor> supervisor,
                                             foundation::Clock& clock)
    : binding_(binding),
      supervisor_(std::move(supervisor)),
      clock_(clock),
      observers_(binding),
      eventPump_(binding, pumpHost, supervisor_) {}

const std::optional<AgentRuntimeGeneration>& AgentRuntimeBusLaunch::generation() const {
  binding_.requireBusStrand();
  return generation_;
}

bool AgentRuntimeBusLaunch::isStopping() const {
  binding_.requireBusStrand();
  return isStopping_;
}

void AgentRuntimeBusLaunch::setStopping(bool stopping) {
  binding_.requireBusStrand();
  isStopping_ = stopping;
}

void AgentRuntimeBusLaunch::switchGeneration(std::optional<AgentRuntimeGeneration> generation) {
  binding_.requireBusStrand();
  auto ended = std::exchange(generation_, std::move(generation));
  if (ended) {
    observers_.publishTurnLifecycle(AgentRuntimeTurnLifecycleEvidence::generationUnavailable(ended), generation_);
    observers_.publishConversationListChange(AgentRuntimeConversationListChangeEvidence::generationUnavailable(ended),
                                             generation_);
  }
  if (generation_) {
    observers_.publishTurnLifecycle(AgentRuntimeTurnLifecycleEvidence::generationAvailable(*generation_), generation_);
    observers_.publishConversationListChange(
        AgentRuntimeConversationListChangeEvidence::generationAvailable(*generation_), generation_);
  }
}

}  // namespace wayfern
