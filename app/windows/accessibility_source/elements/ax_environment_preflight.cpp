#include "app/windows/accessibility_source/elements/ax_environment_preflight.hpp"

#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

std::expected<void, AccessibilityObservationFailure> AXEnvironmentPreflight::verifyNotSandboxed() const {
  using Failure = AccessibilityObservationFailure;
  const platform::SandboxProbe probe = client_->probeSandbox();
  switch (probe.status) {
    case platform::SandboxProbeStatus::taskUnavailable:
      return std::unexpected(Failure::sandboxTaskUnavailable{});
    case platform::SandboxProbeStatus::readFailed:
      return std::unexpected(Failure::sandboxStatusUnavailable{probe.errorCode});
    case platform::SandboxProbeStatus::made:
      break;
  }
  if (!probe.entitlement) return {};
  const bool* sandboxed = probe.entitlement->as<bool>();
  if (!sandboxed) return std::unexpected(Failure::sandboxEntitlementInvalid{});
  if (*sandboxed) return std::unexpected(Failure::appSandboxEnabled{});
  return {};
}

}  // namespace wayfern
