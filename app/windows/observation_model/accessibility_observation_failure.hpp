#pragma once
// Why observing a window through the accessibility interface failed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AccessibilityAttribute, windows, position, size, minimized, title, role, subrole,
                      standardWindowControls, closeButton, minimizeButton, zoomButton);

// Raw values are the case names, in this order; `accessibilityNotificationKind` reads one back.
FOUNDATION_NAMED_ENUM(AccessibilityNotificationKind, moved, resized, destroyed);
std::optional<AccessibilityNotificationKind> accessibilityNotificationKind(std::string_view rawValue);

FOUNDATION_NAMED_ENUM(AccessibilityElementIdentityField, processID, windowIdentifier);

struct AccessibilityElementIdentityInvalidReason {
  OBSERVATION_CASE(nonPositiveProcessID, std::int32_t processID = 0;);
  OBSERVATION_CASE(zeroWindowIdentifier, );
  OBSERVATION_CASES(AccessibilityElementIdentityInvalidReason, nonPositiveProcessID, zeroWindowIdentifier);
};

struct AccessibilityObservationFailure {
  OBSERVATION_CASE(sandboxStatusUnavailable, std::int64_t code = 0;);
  OBSERVATION_CASE(attributeRead, WindowIdentity identity; AccessibilityAttribute attribute;
                   AccessibilityFailureCode code;);
  OBSERVATION_CASE(attributeValueInvalid, WindowIdentity identity; AccessibilityAttribute attribute;);
  OBSERVATION_CASE(elementIdentityRead, WindowIdentity expected; AccessibilityElementIdentityField field;
                   AccessibilityFailureCode code;);
  OBSERVATION_CASE(elementIdentityInvalid, WindowIdentity expected; AccessibilityElementIdentityInvalidReason reason;);
  OBSERVATION_CASE(elementIdentityChanged, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(windowIdentifierRead, AccessibilityFailureCode code;);
  OBSERVATION_CASE(windowEnumerationIncomplete, WindowIdentity identity;
                   std::vector<AccessibilityFailureCode> failures;);
  OBSERVATION_CASE(targetElementMissing, WindowIdentity identity;);
  OBSERVATION_CASE(multipleTargetElements, WindowIdentity identity; int count = 0;);
  OBSERVATION_CASE(observerCreationFailed, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(observerAlreadyStarted, WindowIdentity identity;);
  OBSERVATION_CASE(observerNotStarted, WindowIdentity identity;);
  OBSERVATION_CASE(notificationRegistrationFailed, WindowIdentity identity; AccessibilityNotificationKind notification;
                   AccessibilityFailureCode code;);
  OBSERVATION_CASE(unexpectedNotification, std::string name;);
  OBSERVATION_CASE(topology, DisplayTopologyError error;);
  OBSERVATION_CASE(geometry, WindowGeometryNormalizationError error;);
  OBSERVATION_CASE(geometryNotificationCoalescingClockFailure, WindowIdentity identity;);
  OBSERVATION_CASE(appSandboxEnabled, );
  OBSERVATION_CASE(sandboxTaskUnavailable, );
  OBSERVATION_CASE(sandboxEntitlementInvalid, );
  OBSERVATION_CASE(permissionDenied, );
  OBSERVATION_CASES_OUT_OF_LINE(AccessibilityObservationFailure, sandboxStatusUnavailable, attributeRead, attributeValueInvalid,
                    elementIdentityRead, elementIdentityInvalid, elementIdentityChanged, windowIdentifierRead,
                    windowEnumerationIncomplete, targetElementMissing, multipleTargetElements, observerCreationFailed,
                    observerAlreadyStarted, observerNotStarted, notificationRegistrationFailed, unexpectedNotification,
                    topology, geometry, geometryNotificationCoalescingClockFailure, appSandboxEnabled,
                    sandboxTaskUnavailable, sandboxEntitlementInvalid, permissionDenied);
};

}  // namespace wayfern
