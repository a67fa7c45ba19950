#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_observers.hpp"

#include <utility>

namespace wayfern {
namespace {

template <typename Evidence>
using BusObserverTable = std::map<foundation::Uuid, std::weak_ptr<foundation::BoundedStream<Evidence>>>;

// The observer first learns of the running generation.
template <typename Evidence>
void registerBusObserver(BusObserverTable<Evidence>& observers,
                         std::shared_ptr<foundation::BoundedStream<Evidence>> stream, foundation::Uuid observerID,
                         const std::optional<AgentRuntimeGeneration>& running) {
  observers.insert_or_assign(observerID, stream);
  if (running) stream->yield(Evidence::generationAvailable(*running));
}

// An observer whose consumer dropped or finished its stream is forgotten here.
template <typename Evidence>
void publishToBusObservers(BusObserverTable<Evidence>& observers, const Evidence& evidence,
                           const std::optional<AgentRuntimeGeneration>& running) {
  std::erase_if(observers, [&](const auto& entry) {
    const auto stream = entry.second.lock();
    if (!stream) return true;
    const auto yielded = stream->yield(evidence);
    // The observer missed an item: this notice after the new evidence has it read everything again.
    if (yielded == foundation::YieldResult::droppedOldest) stream->yield(Evidence::deliveryLag(running));
    return yielded == foundation::YieldResult::streamFinished;
  });
}

}  // namespace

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
  registerBusObserver(conversationListObservers_, std::move(stream), observerID, running);
}

void AgentRuntimeBusObservers::publishConversationListChange(
    const AgentRuntimeConversationListChangeEvidence& evidence, const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  publishToBusObservers(conversationListObservers_, evidence, running);
}

void AgentRuntimeBusObservers::observeTurnLifecycle(std::shared_ptr<TurnLifecycleStream> stream,
                                                    foundation::Uuid observerID,
                                                    const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  registerBusObserver(turnLifecycleObservers_, std::move(stream), observerID, running);
}

void AgentRuntimeBusObservers::publishTurnLifecycle(const AgentRuntimeTurnLifecycleEvidence& evidence,
                                                    const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  publishToBusObservers(turnLifecycleObservers_, evidence, running);
}

}  // namespace wayfern
