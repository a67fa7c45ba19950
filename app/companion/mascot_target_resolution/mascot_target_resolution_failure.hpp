#pragma once
// Why target resolution failed, how grave it is, and which of the resolver's input streams ended.
#include <cstdint>
#include <optional>
#include <variant>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct MascotTargetInputStream {
  OBSERVATION_CASE(focusedWindow, std::int32_t processID = 0;);  // of the focus connection
  OBSERVATION_CASE(applicationActivation, );
  OBSERVATION_CASE(desktopSpace, );
  OBSERVATION_CASES(MascotTargetInputStream, focusedWindow, applicationActivation, desktopSpace);
};

struct MascotTargetResolutionFailure {
  OBSERVATION_CASE(applicationActivation, ApplicationActivationFailure failure;);
  OBSERVATION_CASE(focusedWindow, FocusedWindowDiscoveryFailure failure;);
  OBSERVATION_CASE(desktopSpace, DesktopSpaceChangeFailure failure;);
  OBSERVATION_CASE(windowOrdering, OnScreenWindowOrderingFailure failure;);
  OBSERVATION_CASE(eligibilityPolicy, MascotWindowEligibilityPolicyFailure failure;);
  OBSERVATION_CASE(focusedAvailabilityProcessMismatch, std::int32_t expected = 0; std::int32_t actual = 0;);
  OBSERVATION_CASE(focusedEventWithoutConnection, foundation::Uuid connectionID;);
  // No frontmost application, or its process is not the connection's.
  OBSERVATION_CASE(focusedEventWithoutFrontmostApplication, foundation::Uuid connectionID;);
  // `expected` is the current focus connection, `actual` the event's.
  OBSERVATION_CASE(staleFocusedWindowEvent, foundation::Uuid expected; foundation::Uuid actual;);
  OBSERVATION_CASE(focusedConnectionProcessMismatch, std::int32_t expected = 0; std::int32_t actual = 0;);
  OBSERVATION_CASE(focusedEvaluationMissing, foundation::Uuid connectionID;);
  OBSERVATION_CASE(evaluationStateMissing, MascotTargetEvaluationContext actual;);
  OBSERVATION_CASE(evaluationStateMissingBeforeSelection, MascotTargetEvaluationTrigger trigger{};);
  OBSERVATION_CASE(evaluationStateMismatch, MascotTargetEvaluationID expected; MascotTargetEvaluationID actual;);
  // Absent on a side that has no frontmost process (after the frontmost application terminated).
  OBSERVATION_CASE(selectionFrontmostProcessMismatch, std::optional<std::int32_t> expected;
                   std::optional<std::int32_t> actual;);
  OBSERVATION_CASE(selectionSequenceExhausted, foundation::Uuid scopeID;);
  OBSERVATION_CASE(evaluationSequenceExhausted, foundation::Uuid scopeID;);
  OBSERVATION_CASE(windowOrderingQuerySequenceExhausted, foundation::Uuid scopeID;);
  OBSERVATION_CASE(inputStreamEndedUnexpectedly, MascotTargetInputStream stream;);
  OBSERVATION_CASE(alreadyStarted, );
  OBSERVATION_CASE(orderingMonitorStartedOutsideRunningState, );
  OBSERVATION_CASE(orderingMonitorAlreadyConnected, );
  OBSERVATION_CASE(orderingMonitorClockFailure, );
  OBSERVATION_CASES_OUT_OF_LINE(MascotTargetResolutionFailure, applicationActivation, focusedWindow, desktopSpace,
                                windowOrdering, eligibilityPolicy, focusedAvailabilityProcessMismatch,
                                focusedEventWithoutConnection, focusedEventWithoutFrontmostApplication,
                                staleFocusedWindowEvent, focusedConnectionProcessMismatch, focusedEvaluationMissing,
                                evaluationStateMissing, evaluationStateMissingBeforeSelection, evaluationStateMismatch,
                                selectionFrontmostProcessMismatch, selectionSequenceExhausted,
                                evaluationSequenceExhausted, windowOrderingQuerySequenceExhausted,
                                inputStreamEndedUnexpectedly, alreadyStarted, orderingMonitorStartedOutsideRunningState,
                                orderingMonitorAlreadyConnected, orderingMonitorClockFailure);
};

// `recoverable`: the resolver keeps running and a later trigger evaluates again (failed window-order
// queries and eligibility decisions); `terminal`: nothing follows the failure on the stream.
enum class MascotTargetEvaluationFailureDisposition { recoverable, terminal };

}  // namespace wayfern
