#pragma once
// The events and failures of the application activation, desktop space and focused-window sources.
#include <cstdint>
#include <string>
#include <variant>

#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ApplicationNotificationKind, activated, terminated);

struct ApplicationActivationFailure {
  OBSERVATION_CASE(notificationApplicationMissing, ApplicationNotificationKind kind;);
  OBSERVATION_CASE(invalidProcessID, std::int32_t processID = 0;);
  OBSERVATION_CASE(frontmostApplicationUnavailable, );
  OBSERVATION_CASES(ApplicationActivationFailure, notificationApplicationMissing, invalidProcessID,
                    frontmostApplicationUnavailable);
};

// Evidence of `activated` and `terminated`: workspace, authoritative, the time of the notification.
struct ApplicationActivationEvent {
  OBSERVATION_CASE(activated, std::int32_t processID = 0; WindowEvidence evidence;);
  OBSERVATION_CASE(terminated, std::int32_t processID = 0; WindowEvidence evidence;);
  // The last element of its stream.
  OBSERVATION_CASE(sourceFailed, ApplicationActivationFailure failure;);
  OBSERVATION_CASES(ApplicationActivationEvent, activated, terminated, sourceFailed);
};

struct DesktopSpaceFrontmostApplicationUnavailableReason {
  OBSERVATION_CASE(invalidProcessID, std::int32_t processID = 0;);
  OBSERVATION_CASE(noFrontmostApplication, );
  OBSERVATION_CASES(DesktopSpaceFrontmostApplicationUnavailableReason, invalidProcessID, noFrontmostApplication);
};

// The frontmost application read when the active space changed; evidence workspace, authoritative.
struct DesktopSpaceFrontmostApplicationReading {
  OBSERVATION_CASE(available, std::int32_t processID = 0; WindowEvidence evidence;);
  OBSERVATION_CASE(unavailable, DesktopSpaceFrontmostApplicationUnavailableReason reason; WindowEvidence evidence;);
  OBSERVATION_CASES(DesktopSpaceFrontmostApplicationReading, available, unavailable);
};

struct DesktopSpaceChangeFailure {
  OBSERVATION_CASE(unexpectedNotification, std::string name;);
  OBSERVATION_CASES(DesktopSpaceChangeFailure, unexpectedNotification);
};

struct DesktopSpaceChangeEvent {
  // Evidence systemNotification, authoritative.
  OBSERVATION_CASE(changed, DesktopSpaceFrontmostApplicationReading frontmostApplication; WindowEvidence evidence;);
  OBSERVATION_CASE(sourceFailed, DesktopSpaceChangeFailure failure;);
  OBSERVATION_CASES(DesktopSpaceChangeEvent, changed, sourceFailed);
};

struct FocusedWindowAvailabilityReason {
  OBSERVATION_CASE(windowIdentifierUnavailable, AccessibilityFailureCode code;);
  OBSERVATION_CASE(noFocusedWindow, );
  OBSERVATION_CASES(FocusedWindowAvailabilityReason, windowIdentifierUnavailable, noFocusedWindow);
};

struct FocusedWindowDiscoveryFailure {
  OBSERVATION_CASE(invalidProcessID, std::int32_t processID = 0;);
  OBSERVATION_CASE(accessibility, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(focusedWindowRead, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(focusedWindowValueInvalid, std::int32_t processID = 0;);
  OBSERVATION_CASE(elementProcessRead, std::int32_t expectedProcessID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(processMismatch, std::int32_t expected = 0; std::int32_t actual = 0;);
  OBSERVATION_CASE(windowIdentifierRead, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(zeroWindowIdentifier, std::int32_t processID = 0;);
  OBSERVATION_CASE(observerCreationFailed, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(observerAlreadyStarted, std::int32_t processID = 0;);
  OBSERVATION_CASE(notificationRegistrationFailed, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(unexpectedNotification, std::string name;);
  OBSERVATION_CASE(queryContractViolation, std::int32_t processID = 0;);
  OBSERVATION_CASES(FocusedWindowDiscoveryFailure, invalidProcessID, accessibility, focusedWindowRead,
                    focusedWindowValueInvalid, elementProcessRead, processMismatch, windowIdentifierRead,
                    zeroWindowIdentifier, observerCreationFailed, observerAlreadyStarted,
                    notificationRegistrationFailed, unexpectedNotification, queryContractViolation);
};

// Evidence of `focused` and `unavailable`: accessibility, authoritative.
struct FocusedWindowDiscoveryEvent {
  OBSERVATION_CASE(focused, WindowIdentity identity; WindowEvidence evidence;);
  OBSERVATION_CASE(unavailable, std::int32_t processID = 0; FocusedWindowAvailabilityReason reason;
                   WindowEvidence evidence;);
  OBSERVATION_CASE(sourceFailed, FocusedWindowDiscoveryFailure failure;);
  OBSERVATION_CASES(FocusedWindowDiscoveryEvent, focused, unavailable, sourceFailed);
};

}  // namespace wayfern
