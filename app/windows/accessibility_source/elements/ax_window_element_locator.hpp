#pragma once
// AXWindowElementLocator: finds the accessibility element of a window, given by its window number and
// owning process, among the windows the process's application element lists.
#include <expected>
#include <optional>

#include "app/windows/accessibility_source/elements/ax_environment_preflight.hpp"
#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "platform/accessibility/accessibility_element.hpp"

namespace platform {
class AccessibilityClient;
}

namespace wayfern {

class AXWindowElementLocator {
 public:
  explicit AXWindowElementLocator(platform::AccessibilityClient& client);

  // With a messaging timeout (seconds), the application element answers within it; without one it
  // keeps the client's default. Blocks until the target answers: never call it on the main context.
  std::expected<platform::AccessibilityElement, AccessibilityObservationFailure> locateWindowElement(
      WindowIdentity identity, std::optional<float> messagingTimeout = std::nullopt) const;

 private:
  platform::AccessibilityClient* client_;
  AXEnvironmentPreflight preflight_;
};

}  // namespace wayfern
