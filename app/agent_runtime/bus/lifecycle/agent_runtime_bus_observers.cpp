#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_observers.hpp"

#include <utility>

namespace wayfern {

bool AgentRuntimeBusObservers::acceptsWork() const {
  binding_.requireBusStrand();
  return workAvailability_.kind() == AgentRuntimeWorkAvailability::Case::available;
}

void AgentRuntimeBusObservers::publishWorkAvailability(AgentRuntimeWorkAvailability availability) {
  binding_.requireBusStrand();
  workAvailability_ = std::move(availability);
  std::erase_if(workAvailabilityObservers_, [this](auto& entry) {
    const auto stream = entry.second.lock();
    if (!stream) return true;
    stream->yield(workAvailability_);
    return false;
  });
}

std::shared_ptr<AgentRuntimeWorkAvailabilityStream> AgentRuntimeBusObservers::observeWorkAvailability() {
  binding_.requireBusStrand();
  auto stream = std::make_shared<AgentRuntimeWorkAvailabilityStream>(foundation::StreamBuffering::newestOnly());
  stream->yield(workAvailability_);
  workAvailabilityObservers_.emplace(foundation::Uuid::random(), stream);
  return stream;
}

void AgentRuntimeBusObservers::observeConversationList(std::shared_ptr<ConversationListChangeStream> stream,
                                                       foundation::Uuid observerID,
                                                       const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  conversationListObservers_.insert_or_assign(observerID, stream);
  if (running) stream->yield(AgentRuntimeConversationListChangeEvidence::generationAvailable(*running));
}

void AgentRuntimeBusObservers::publishConversationListChange(
    const AgentRuntimeConversationListChangeEvidence& evidence, const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  std::erase_if(conversationListObservers_, [&](const auto& entry) {
    const auto stream = entry.second.lock();
    if (!stream) return true;
    switch (stream->yield(evidence)) {
      case foundation::YieldResult::streamFinished:
        return true;
      case foundation::YieldResult::droppedOldest:
        // The new evidence and this notice end the buffer: the observer reloads its list.
        stream->yield(AgentRuntimeConversationListChangeEvidence::deliveryLag(running));
        return false;
      case foundation::YieldResult::enqueued:
        break;
    }
    return false;
  });
}

void AgentRuntimeBusObservers::observeTurnLifecycle(std::shared_ptr<TurnLifecycleStream> stream,
                                                    foundation::Uuid observerID,
                                                    const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  turnLifecycleObservers_.insert_or_assign(observerID, stream);
  if (running) stream->yield(AgentRuntimeTurnLifecycleEvidence::generationAvailable(*running));
}

void AgentRuntimeBusObservers::publishTurnLifecycle(const AgentRuntimeTurnLifecycleEvidence& evidence,
                                                    const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  std::erase_if(turnLifecycleObservers_, [&](const auto& entry) {
    const auto stream = entry.second.lock();
    if (!stream) return true;
    const auto yielded = stream->yield(evidence);
    // The observer missed an item: it reads the snapshot again.
    if (yielded == foundation::YieldResult::droppedOldest) {
      stream->yield(AgentRuntimeTurnLifecycleEvidence::deliveryLag(running));
    }
    return yielded == foundation::YieldResult::streamFinished;
  });
}

}  // namespace wayfern
