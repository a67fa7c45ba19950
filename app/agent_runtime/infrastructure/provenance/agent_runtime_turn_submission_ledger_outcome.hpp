#pragma once
// What one provenance-ledger operation did. Informational: the bus does not act on it.
#include <cstddef>
#include <optional>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_unavailability.hpp"

namespace wayfern {

struct AgentRuntimeTurnSubmissionLedgerOutcome {
  enum class Case {
    recorded,
    unchanged,
    pending,  // the association awaits more facts
    associated,
    ignored,  // a sealed turn refused the fact
    unavailable,
    capacityExceeded,
  };
  Case kind = Case::recorded;
  std::optional<AgentRuntimeTurnSubmissionUnavailability> reason{};  // unavailable only
  std::size_t limit = 0;                                          // capacityExceeded only

  static AgentRuntimeTurnSubmissionLedgerOutcome recorded() { return {Case::recorded}; }
  static AgentRuntimeTurnSubmissionLedgerOutcome unchanged() { return {Case::unchanged}; }
  static AgentRuntimeTurnSubmissionLedgerOutcome pending() { return {Case::pending}; }
  static AgentRuntimeTurnSubmissionLedgerOutcome associated() { return {Case::associated}; }
  static AgentRuntimeTurnSubmissionLedgerOutcome ignored() { return {Case::ignored}; }
  static AgentRuntimeTurnSubmissionLedgerOutcome unavailable(AgentRuntimeTurnSubmissionUnavailability why) {
    return {Case::unavailable, why};
  }
  static AgentRuntimeTurnSubmissionLedgerOutcome capacityExceeded(std::size_t limit) {
    return {Case::capacityExceeded, std::nullopt, limit};
  }

  friend bool operator==(const AgentRuntimeTurnSubmissionLedgerOutcome&,
                         const AgentRuntimeTurnSubmissionLedgerOutcome&) = default;
};

}  // namespace wayfern
