#pragma once
// The runtime's authoritative answer that accepted a submitted message: the turn a "turn/start"
// answer named, or the queued submission a "thread/queue/add" answer named.
#include <variant>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_queued_submission_id.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_key.hpp"

namespace wayfern {

class AgentRuntimeSubmissionAcceptance {
 public:
  static AgentRuntimeSubmissionAcceptance turnStartResponse(AgentRuntimeTurnSubmissionKey turn) {
    return AgentRuntimeSubmissionAcceptance(Value(std::move(turn)));
  }
  static AgentRuntimeSubmissionAcceptance queueAddResponse(AgentRuntimeQueuedSubmissionID id) {
    return AgentRuntimeSubmissionAcceptance(Value(std::move(id)));
  }

  // The turn of `turnStartResponse`, else nullptr.
  const AgentRuntimeTurnSubmissionKey* turnStartTurn() const { return std::get_if<AgentRuntimeTurnSubmissionKey>(&value_); }
  // The queued submission of `queueAddResponse`, else nullptr.
  const AgentRuntimeQueuedSubmissionID* queuedSubmissionID() const {
    return std::get_if<AgentRuntimeQueuedSubmissionID>(&value_);
  }

  friend bool operator==(const AgentRuntimeSubmissionAcceptance&, const AgentRuntimeSubmissionAcceptance&) = default;

 private:
  using Value = std::variant<AgentRuntimeTurnSubmissionKey, AgentRuntimeQueuedSubmissionID>;
  explicit AgentRuntimeSubmissionAcceptance(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace wayfern
