#pragma once
// Whether the target window is the frontmost application's main window, as the main-window reader finds
// it, and why a read failed.
#include <cstdint>
#include <variant>

#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct CompanionTargetNotMainWindowReason {
  OBSERVATION_CASE(applicationNotFrontmost, std::int32_t actualProcessID = 0;);
  OBSERVATION_CASE(anotherMainWindow, WindowIdentity identity;);
  OBSERVATION_CASE(noMainWindow, );
  OBSERVATION_CASES(CompanionTargetNotMainWindowReason, applicationNotFrontmost, anotherMainWindow, noMainWindow);
};

struct CompanionTargetMainWindowEvidence {
  OBSERVATION_CASE(notMain, CompanionTargetNotMainWindowReason reason;);
  OBSERVATION_CASE(main, );
  OBSERVATION_CASES(CompanionTargetMainWindowEvidence, notMain, main);
};

struct CompanionTargetMainWindowReadingFailure {
  OBSERVATION_CASE(accessibility, AccessibilityObservationFailure failure;);
  // This application's own main window has a number outside 1 to 4,294,967,295.
  OBSERVATION_CASE(invalidLocalMainWindowNumber, std::int64_t number = 0;);
  OBSERVATION_CASE(mainWindowReadFailed, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(mainWindowValueInvalid, std::int32_t processID = 0;);
  OBSERVATION_CASE(mainWindowProcessReadFailed, std::int32_t expectedProcessID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(mainWindowProcessMismatch, std::int32_t expected = 0; std::int32_t actual = 0;);
  OBSERVATION_CASE(mainWindowIdentifierReadFailed, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(zeroMainWindowIdentifier, std::int32_t processID = 0;);
  OBSERVATION_CASE(cancelled, );
  OBSERVATION_CASE(frontmostApplicationUnavailable, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionTargetMainWindowReadingFailure, accessibility, invalidLocalMainWindowNumber,
                                mainWindowReadFailed, mainWindowValueInvalid, mainWindowProcessReadFailed,
                                mainWindowProcessMismatch, mainWindowIdentifierReadFailed, zeroMainWindowIdentifier,
                                cancelled, frontmostApplicationUnavailable);
};

}  // namespace wayfern
