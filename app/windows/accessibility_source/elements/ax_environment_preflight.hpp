#pragma once
// AXEnvironmentPreflight: refuses accessibility window work when this application runs sandboxed, as
// the desktop's sandbox probe tells it.
#include <expected>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"

namespace platform {
class AccessibilityClient;
}

namespace wayfern {

class AXEnvironmentPreflight {
 public:
  explicit AXEnvironmentPreflight(platform::AccessibilityClient& client) : client_(&client) {}

  // Passes when the sandbox entitlement is absent or false.
  std::expected<void, AccessibilityObservationFailure> verifyNotSandboxed() const;

 private:
  platform::AccessibilityClient* client_;
};

}  // namespace wayfern
