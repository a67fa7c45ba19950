#pragma once
// AgentRuntimeBusObservers: what the bus tells observers of its own accord. Its work availability
// (observers first receive the current value, then every change; a slow one holds only the newest),
// the conversation-list changes and the turn lifecycles (each observer's stream is its own; one that
// missed an item gets a lag notice after it and reloads). An observer is forgotten once its consumer
// drops or finishes its stream.
//
// Bound to the bus's strand: the bus calls it from its own bodies, with the runtime generation
// running at the time.
#include <map>
#include <memory>
#include <optional>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_evidence.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentRuntimeBusObservers {
 public:
  using ConversationListChangeStream = foundation::BoundedStream<AgentRuntimeConversationListChangeEvidence>;
  using TurnLifecycleStream = foundation::BoundedStream<AgentRuntimeTurnLifecycleEvidence>;

  explicit AgentRuntimeBusObservers(AgentRuntimeBusStrandBinding binding) : binding_(std::move(binding)) {}

  // Whether the bus accepts work: its availability is `available`.
  bool acceptsWork() const;
  void publishWorkAvailability(AgentRuntimeWorkAvailability availability);
  std::shared_ptr<AgentRuntimeWorkAvailabilityStream> observeWorkAvailability();

  // Each registration first receives the running generation, if any.
  void observeConversationList(std::shared_ptr<ConversationListChangeStream> stream, foundation::Uuid observerID,
                               const std::optional<AgentRuntimeGeneration>& running);
  void publishConversationListChange(const AgentRuntimeConversationListChangeEvidence& evidence,
                                     const std::optional<AgentRuntimeGeneration>& running);
  void observeTurnLifecycle(std::shared_ptr<TurnLifecycleStream> stream, foundation::Uuid observerID,
                            const std::optional<AgentRuntimeGeneration>& running);
  void publishTurnLifecycle(const AgentRuntimeTurnLifecycleEvidence& evidence,
                            const std::optional<AgentRuntimeGeneration>& running);

 private:
  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeWorkAvailability workAvailability_ = AgentRuntimeWorkAvailability::unavailable();
  std::map<foundation::Uuid, std::weak_ptr<AgentRuntimeWorkAvailabilityStream>> workAvailabilityObservers_;
  std::map<foundation::Uuid, std::weak_ptr<ConversationListChangeStream>> conversationListObservers_;
  std::map<foundation::Uuid, std::weak_ptr<TurnLifecycleStream>> turnLifecycleObservers_;
};

}  // namespace wayfern
