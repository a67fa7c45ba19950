#pragma once
// The stamps of window-order readings. A reading is awaited while activations, focus events and other
// readings go on, so each is made for the situation of its moment and compared with the current one when
// its answer arrives: an answer for a situation that has gone is discarded and reported as an incident.
// Also what the last evaluation saw, against which the monitor tells a change.
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_host.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// How often the monitor reads the order, and how old a reused reading it accepts.
struct MascotWindowOrderingCadence {
  std::chrono::nanoseconds interval = std::chrono::milliseconds(50);
};

struct MascotWindowOrderingQueryValidationScope {
  // The query serves that very evaluation.
  OBSERVATION_CASE(evaluation, MascotTargetEvaluationID id;);
  // The query serves whatever evaluation the current selection opens.
  OBSERVATION_CASE(selection, );
  OBSERVATION_CASES(MascotWindowOrderingQueryValidationScope, evaluation, selection);
};

struct MascotWindowOrderingQueryContext {
  MascotWindowOrderingQueryID id;
  std::int32_t processID = 0;                // the frontmost process the query is made for
  MascotTargetEvaluationContext evaluation;  // the current selection's when the query was made
  MascotWindowOrderingQueryValidationScope scope = MascotWindowOrderingQueryValidationScope::selection{};
};

// What the last evaluation saw.
struct MascotOrderingMonitorState {
  OBSERVATION_CASE(decision, MascotWindowEligibilityDecisionSignature signature;);
  OBSERVATION_CASE(orderingFailed, OnScreenWindowOrderingFailure failure;);
  OBSERVATION_CASE(policyFailed, MascotWindowEligibilityPolicyFailure failure;);
  // Equal to no decision: the situation was reset, so whatever comes next counts as a change.
  OBSERVATION_CASE(awaitingCandidate, );
  OBSERVATION_CASES(MascotOrderingMonitorState, decision, orderingFailed, policyFailed, awaitingCandidate);
};

// Main thread only.
class MascotWindowOrderingQueries {
 public:
  // `host` outlives the queries; the scope is drawn here and kept for the resolver's life.
  explicit MascotWindowOrderingQueries(MascotTargetEvaluationHost& host);
  // For a resolver that carries on an exhausted counter (tests of the last sequence).
  MascotWindowOrderingQueries(MascotTargetEvaluationHost& host, foundation::Uuid scopeID,
                              std::uint64_t lastSequence);

  // A stamped query for the current selection; none when it had to end the resolver (no selection,
  // a selection for another process, no sequence left).
  std::optional<MascotWindowOrderingQueryContext> makeOrderingQuery(std::int32_t processID,
                                                                    MascotWindowOrderingQueryValidationScope scope);
  // None while the query still fits the situation; otherwise the first check it fails.
  std::optional<MascotWindowOrderingQueryDiscardReason> validateOrderingQuery(
      const MascotWindowOrderingQueryContext& query) const;
  void reportOrderingQueryDiscard(const MascotWindowOrderingQueryContext& query,
                                  MascotWindowOrderingQueryDiscardReason reason);
  // Validates the query and reports a stale one; true when it was stale.
  bool discardIfStale(const MascotWindowOrderingQueryContext& query);

  const foundation::Uuid& scopeID() const { return scopeID_; }
  const std::optional<MascotWindowOrderingQueryID>& latestQueryID() const { return latestQueryID_; }

  const MascotOrderingMonitorState& monitorState() const { return monitorState_; }
  void setMonitorState(MascotOrderingMonitorState state) { monitorState_ = std::move(state); }

 private:
  MascotTargetEvaluationHost& host_;
  foundation::Uuid scopeID_;
  std::uint64_t lastSequence_ = 0;
  std::optional<MascotWindowOrderingQueryID> latestQueryID_;
  MascotOrderingMonitorState monitorState_ = MascotOrderingMonitorState::awaitingCandidate{};
};

}  // namespace wayfern
