#include "app/windows/observation_model/accessibility_observation_failure.hpp"

namespace wayfern {

std::optional<AccessibilityNotificationKind> accessibilityNotificationKind(std::string_view rawValue) {
  return foundation::caseFromName<AccessibilityNotificationKind>(rawValue);
}

}  // namespace wayfern
