#pragma once
// How far the once-only room-making beside the target has come: the first adjustment (shrink the width or
// move left) is evaluated once, at most one target operation runs at a time, an operation is resolved or
// observed only under the ID it began with, and a remaining move follows only a width shrink. A refused
// transition throws nothing away: the decision stays as it was.
#include <expected>
#include <optional>
#include <variant>

#include "app/companion/desktop/companion_initial_geometry_stage.hpp"
#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/target_work/companion_target_window_operation_id.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionInitialGeometryDecision {
  // The target operation `operationID` is being applied.
  OBSERVATION_CASE(executing, CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;
                   CompanionTargetWindowOperationID operationID;);
  // Applied, but a snapshot must still confirm its effect (a pending geometry observation exists).
  OBSERVATION_CASE(awaitingObservation, CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;
                   CompanionTargetWindowOperationID operationID;);
  OBSERVATION_CASE(notEvaluated, );
  // An initial width shrink is done; a remaining move may follow.
  OBSERVATION_CASE(evaluatingRemainingMove, );
  OBSERVATION_CASE(completed, );
  OBSERVATION_CASES(CompanionInitialGeometryDecision, executing, awaitingObservation, notEvaluated,
                    evaluatingRemainingMove, completed);
};

// A transition, named in its refusal (the operation ID is not part of it).
struct CompanionInitialGeometryTransitionAction {
  OBSERVATION_CASE(beginOperation, CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;);
  OBSERVATION_CASE(beginObservation, CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;);
  OBSERVATION_CASE(resolveOperation, CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;);
  OBSERVATION_CASE(commitObservation, CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;);
  OBSERVATION_CASE(completeWithoutOperation,
                   CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;);
  OBSERVATION_CASES(CompanionInitialGeometryTransitionAction, beginOperation, beginObservation, resolveOperation,
                    commitObservation, completeWithoutOperation);
};

struct CompanionInitialGeometryTransitionFailure {
  // The transition requires another decision (another case, stage or operation ID) than `actual`.
  OBSERVATION_CASE(unexpectedDecision, CompanionInitialGeometryTransitionAction action;
                   CompanionInitialGeometryDecision actual;);
  // The decision awaits an observation the coordinator does not hold.
  OBSERVATION_CASE(pendingObservationMissing, CompanionInitialGeometryDecision decision;);
  OBSERVATION_CASES(CompanionInitialGeometryTransitionFailure, unexpectedDecision, pendingObservationMissing);
};

class CompanionInitialGeometryLifecycle {
 public:
  using Transition = std::expected<void, CompanionInitialGeometryTransitionFailure>;

  const CompanionInitialGeometryDecision& decision() const { return decision_; }

  // Before the target operator is called: from notEvaluated for the initial stage, from
  // evaluatingRemainingMove for the remaining move.
  Transition beginOperation(CompanionInitialGeometryStage stage, const CompanionTargetWindowOperationID& operationID);
  // The operation resolved without an observation.
  Transition resolveOperation(CompanionInitialGeometryStage stage, const CompanionTargetWindowOperationID& operationID,
                              CompanionTargetGeometryAdjustmentKind kind);
  // The operation's effect must be observed.
  Transition beginObservation(CompanionInitialGeometryStage stage, const CompanionTargetWindowOperationID& operationID);
  // A snapshot confirmed the pending observation, or its deadline passed: `acknowledgedOperationID` and
  // `kind` are the pending observation's.
  Transition commitObservation(CompanionInitialGeometryStage stage,
                               const CompanionTargetWindowOperationID& acknowledgedOperationID,
                               CompanionTargetGeometryAdjustmentKind kind);
  // No operation is needed at this stage.
  Transition completeWithoutOperation(CompanionInitialGeometryStage stage);

  // For a coordinator that holds no pending geometry observation: whether the target's geometry counts as
  // settled for presentation (notEvaluated, completed) or not yet (executing, evaluatingRemainingMove).
  // awaitingObservation is refused with pendingObservationMissing: its observation is gone.
  std::expected<bool, CompanionInitialGeometryTransitionFailure> isSettledWithoutPendingObservation() const;
  // The stage a placement may adjust the target for: initial while notEvaluated, none after, when the
  // panel only follows the target's frame.
  std::optional<CompanionInitialGeometryStage> placementStage() const;

 private:
  CompanionInitialGeometryDecision decision_ = CompanionInitialGeometryDecision::notEvaluated{};
};

}  // namespace wayfern
