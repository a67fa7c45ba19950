#include "app/windows/observation_model/accessibility_observation_failure.hpp"

namespace wayfern {

std::optional<AccessibilityNotificationKind> accessibilityNotificationKind(std::string_view rawValue) {
  return foundation::caseFromName<AccessibilityNotificationKind>(rawValue);
}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(AccessibilityObservationFailure, AccessibilityObservationFailure::Case);

}  // namespace wayfern
