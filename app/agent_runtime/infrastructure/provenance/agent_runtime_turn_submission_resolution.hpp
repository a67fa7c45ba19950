#pragma once
// The provenance ledger's answer for one turn: the submission it came from, or why that cannot be
// known, or which fact it still waits for.
#include <optional>
#include <variant>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_initial_user_message_evidence.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_acceptance.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_origin.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_unavailability.hpp"

namespace wayfern {

// The established link of a turn to the request that submitted its first user message.
struct AgentRuntimeTurnSubmissionProvenance {
  AgentRuntimeTurnSubmissionKey turnKey;
  AgentRuntimeSubmissionOrigin origin;  // the candidate's first origin
  AgentRuntimeSubmissionAcceptance acceptance;
  AgentRuntimeInitialUserMessageItemIdentity initialUserMessageItemIdentity;
  friend bool operator==(const AgentRuntimeTurnSubmissionProvenance&, const AgentRuntimeTurnSubmissionProvenance&) = default;
};

class AgentRuntimeTurnSubmissionResolution {
 public:
  enum class Case { associated, unavailable, awaitingInitialUserMessage, awaitingAuthoritativeResponse };

  static AgentRuntimeTurnSubmissionResolution associated(AgentRuntimeTurnSubmissionProvenance provenance) {
    return AgentRuntimeTurnSubmissionResolution(Value(std::move(provenance)));
  }
  static AgentRuntimeTurnSubmissionResolution unavailable(AgentRuntimeTurnSubmissionUnavailability reason) {
    return AgentRuntimeTurnSubmissionResolution(Value(reason));
  }
  static AgentRuntimeTurnSubmissionResolution awaitingInitialUserMessage() {
    return AgentRuntimeTurnSubmissionResolution(Value(std::in_place_index<2>));
  }
  static AgentRuntimeTurnSubmissionResolution awaitingAuthoritativeResponse() {
    return AgentRuntimeTurnSubmissionResolution(Value(std::in_place_index<3>));
  }

  Case kind() const { return static_cast<Case>(value_.index()); }
  bool isAwaiting() const {
    return kind() == Case::awaitingInitialUserMessage || kind() == Case::awaitingAuthoritativeResponse;
  }
  // The provenance of `associated`, else nullptr.
  const AgentRuntimeTurnSubmissionProvenance* provenance() const {
    return std::get_if<AgentRuntimeTurnSubmissionProvenance>(&value_);
  }
  // The reason of `unavailable`, else nothing.
  std::optional<AgentRuntimeTurnSubmissionUnavailability> unavailability() const {
    const auto* reason = std::get_if<AgentRuntimeTurnSubmissionUnavailability>(&value_);
    return reason ? std::optional(*reason) : std::nullopt;
  }

  friend bool operator==(const AgentRuntimeTurnSubmissionResolution&, const AgentRuntimeTurnSubmissionResolution&) = default;

 private:
  struct AwaitingInitialUserMessage {
    friend bool operator==(AwaitingInitialUserMessage, AwaitingInitialUserMessage) = default;
  };
  struct AwaitingAuthoritativeResponse {
    friend bool operator==(AwaitingAuthoritativeResponse, AwaitingAuthoritativeResponse) = default;
  };
  using Value = std::variant<AgentRuntimeTurnSubmissionProvenance, AgentRuntimeTurnSubmissionUnavailability,
                             AwaitingInitialUserMessage, AwaitingAuthoritativeResponse>;
  explicit AgentRuntimeTurnSubmissionResolution(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace wayfern
