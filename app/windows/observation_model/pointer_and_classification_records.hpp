#pragma once
// The pointer's location and primary-button presses, and two accessibility classifications of a window:
// what kind of window it is, and which standard window controls it has.
#include <set>
#include <string_view>
#include <variant>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct PointerLocationSnapshot {
  AppKitGlobalPoint location;
  WindowEvidence evidence;  // pointerLocation, authoritative
};

FOUNDATION_NAMED_ENUM(PrimaryPointerInteractionPhase, began, ended);

struct PrimaryPointerInteractionEvent {
  PrimaryPointerInteractionPhase phase;
  AppKitGlobalPoint location;
  WindowEvidence evidence;  // systemNotification, authoritative
};

FOUNDATION_NAMED_ENUM(PrimaryPointerInteractionFailure, localMonitorRegistrationFailed,
                      globalMonitorRegistrationFailed);

struct WindowOcclusionClassification {
  OBSERVATION_CASE(unavailable, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(ordinaryWindow, );
  OBSERVATION_CASE(dialog, );
  OBSERVATION_CASE(sheet, );
  OBSERVATION_CASE(menu, );
  OBSERVATION_CASE(unknown, );
  OBSERVATION_CASES(WindowOcclusionClassification, unavailable, ordinaryWindow, dialog, sheet, menu, unknown);

  // From the window element's accessibility role and subrole (empty when it has none).
  static WindowOcclusionClassification ofRole(std::string_view role, std::string_view subrole);
};

FOUNDATION_NAMED_ENUM(WindowStandardControl, close, minimize, zoom);

struct WindowStandardControlClassificationOutcome {
  OBSERVATION_CASE(controls, std::set<WindowStandardControl> present;);  // possibly none
  OBSERVATION_CASE(unavailable, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(notAccessibilityTopLevelWindow, );
  OBSERVATION_CASES(WindowStandardControlClassificationOutcome, controls, unavailable, notAccessibilityTopLevelWindow);
};

struct WindowStandardControlClassification {
  WindowIdentity identity;
  WindowStandardControlClassificationOutcome outcome;
  WindowEvidence evidence;
};

}  // namespace wayfern
