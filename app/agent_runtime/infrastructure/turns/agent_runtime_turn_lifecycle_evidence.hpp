#pragma once
// One item of a turn-lifecycle observer's stream: generation changes, a marker that the observer
// missed items, and the starts and completions of turns.
#include <cstdint>
#include <optional>
#include <variant>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_completion.hpp"

namespace wayfern {

class AgentRuntimeTurnLifecycleEvidence {
 public:
  enum class Case { generationAvailable, generationUnavailable, deliveryLag, turnStarted, turnCompleted };

  struct TurnStarted {
    AgentRuntimeGeneration generation;
    ThreadID threadID;
    AgentTurnID turnID;
    std::uint64_t lifecycleRevision = 0;  // unchanged by a start
    friend bool operator==(const TurnStarted&, const TurnStarted&) = default;
  };
  using Payload = std::variant<AgentRuntimeGeneration, std::optional<AgentRuntimeGeneration>, TurnStarted,
                               AgentRuntimeTurnCompletion>;

  static AgentRuntimeTurnLifecycleEvidence generationAvailable(AgentRuntimeGeneration generation);
  // The generation that ended, if there was one.
  static AgentRuntimeTurnLifecycleEvidence generationUnavailable(std::optional<AgentRuntimeGeneration> ended);
  // The observer dropped items and must read the snapshot again; carries the bus's generation.
  static AgentRuntimeTurnLifecycleEvidence deliveryLag(std::optional<AgentRuntimeGeneration> current);
  static AgentRuntimeTurnLifecycleEvidence turnStarted(TurnStarted started);
  static AgentRuntimeTurnLifecycleEvidence turnCompleted(AgentRuntimeTurnCompletion completion);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const AgentRuntimeTurnLifecycleEvidence&,
                         const AgentRuntimeTurnLifecycleEvidence&) = default;

 private:
  AgentRuntimeTurnLifecycleEvidence(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
