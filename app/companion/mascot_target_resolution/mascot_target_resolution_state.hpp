#pragma once
// What the resolution controller publishes from the resolver's events: one state at a time, why it
// refused an event, why it ended, and its lifecycles.
#include <optional>
#include <variant>
#include <vector>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MascotTargetResolutionPhase, idle, evaluating, resolved, unavailable, conflicted,
                      failedBeforeSelection, evaluationFailed, finished);

FOUNDATION_NAMED_ENUM(MascotTargetResolutionTransitionEvent, evaluating, resolved, unavailable, conflicted,
                      evaluationFailed, failedBeforeSelection);

struct MascotTargetResolutionTransitionFailure {
  OBSERVATION_CASE(selectionOrder, MascotSelectionOrderViolation violation;);
  OBSERVATION_CASE(evaluationOrder, MascotTargetEvaluationOrderViolation violation;);
  OBSERVATION_CASE(evaluationMismatch, MascotTargetResolutionTransitionEvent event{}; MascotTargetEvaluationID expected;
                   MascotTargetEvaluationID actual;);
  OBSERVATION_CASE(selectionMismatch, MascotTargetResolutionTransitionEvent event{}; MascotSelectionID expected;
                   MascotSelectionID actual;);
  OBSERVATION_CASE(evaluationTriggerMismatch, MascotTargetResolutionTransitionEvent event{};
                   MascotTargetEvaluationID evaluationID; MascotTargetEvaluationTrigger expected{};
                   MascotTargetEvaluationTrigger actual{};);
  OBSERVATION_CASE(eventNotExpected, MascotTargetResolutionTransitionEvent event{};
                   std::optional<MascotSelectionID> selectionID; std::optional<MascotTargetEvaluationID> evaluationID;
                   MascotTargetResolutionPhase phase{};);
  OBSERVATION_CASES(MascotTargetResolutionTransitionFailure, selectionOrder, evaluationOrder, evaluationMismatch,
                    selectionMismatch, evaluationTriggerMismatch, eventNotExpected);
};

// Why the controller ended.
struct MascotTargetResolutionControllerIssue {
  OBSERVATION_CASE(resolver, MascotTargetResolutionFailure failure;);
  OBSERVATION_CASE(transition, MascotTargetResolutionTransitionFailure failure;);
  OBSERVATION_CASE(resolverContractViolation, );
  OBSERVATION_CASE(transitionContractViolation, );
  OBSERVATION_CASE(streamEndedUnexpectedly, );
  OBSERVATION_CASE(stateStreamTerminationContractViolation, );
  OBSERVATION_CASES(MascotTargetResolutionControllerIssue, resolver, transition, resolverContractViolation,
                    transitionContractViolation, streamEndedUnexpectedly, stateStreamTerminationContractViolation);
};

struct MascotTargetResolutionState {
  OBSERVATION_CASE(evaluating, MascotTargetEvaluationContext evaluation;);
  OBSERVATION_CASE(resolved, MascotResolvedWindowTarget target;);
  OBSERVATION_CASE(unavailable, MascotTargetEvaluationContext evaluation; MascotTargetUnavailableReason reason;
                   std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASE(conflicted, MascotTargetEvaluationContext evaluation; MascotTargetConflict conflict;);
  OBSERVATION_CASE(failedBeforeSelection, MascotTargetResolutionControllerIssue issue;);
  OBSERVATION_CASE(evaluationFailed, MascotTargetEvaluationContext evaluation;
                   MascotTargetResolutionControllerIssue issue;
                   MascotTargetEvaluationFailureDisposition disposition{};);
  OBSERVATION_CASE(idle, );
  OBSERVATION_CASE(finished, );
  OBSERVATION_CASES(MascotTargetResolutionState, evaluating, resolved, unavailable, conflicted, failedBeforeSelection,
                    evaluationFailed, idle, finished);

  MascotTargetResolutionPhase phase() const;
  // Of the five states that carry an evaluation; none for `failedBeforeSelection`, `idle` and `finished`.
  std::optional<MascotTargetEvaluationContext> evaluationContext() const;
  std::optional<MascotSelectionID> selectionID() const;
};

FOUNDATION_NAMED_ENUM(MascotTargetResolutionControllerLifecycle, idle, running, finished);
FOUNDATION_NAMED_ENUM(MascotTargetResolutionStateStreamLifecycle, available, streaming, finished);

// The state stream can be obtained once: a second start reports both lifecycles as they were.
struct MascotTargetResolutionControllerStartFailure {
  OBSERVATION_CASE(alreadyStarted, MascotTargetResolutionControllerLifecycle controller{};
                   MascotTargetResolutionStateStreamLifecycle stateStream{};);
  OBSERVATION_CASES(MascotTargetResolutionControllerStartFailure, alreadyStarted);
};

}  // namespace wayfern
