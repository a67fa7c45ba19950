#pragma once
// The one way a status of the accessibility client becomes the window model's failure code.
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "platform/accessibility/accessibility_error.hpp"

namespace wayfern {

inline AccessibilityFailureCode axFailureCode(platform::AccessibilityError error) {
  return AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(error));
}

}  // namespace wayfern
