#pragma once
// The two reads that prove which window an accessibility element stands for: its owning process
// (AXWindowIdentityReader) and its window-server window number (AXWindowIDReader), and the check that
// both still match the window an observation expects.
#include <cstdint>
#include <expected>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace platform {
class AccessibilityClient;
struct AccessibilityElement;
}  // namespace platform

namespace wayfern {

class AXWindowIdentityReader {
 public:
  explicit AXWindowIdentityReader(platform::AccessibilityClient& client) : client_(&client) {}
  // A process ID of zero or below is `elementIdentityInvalid`.
  std::expected<std::int32_t, AccessibilityObservationFailure> readProcessID(
      const platform::AccessibilityElement& element, WindowIdentity expected) const;

 private:
  platform::AccessibilityClient* client_;
};

class AXWindowIDReader {
 public:
  explicit AXWindowIDReader(platform::AccessibilityClient& client) : client_(&client) {}
  // A window number of zero is `elementIdentityInvalid`.
  std::expected<std::uint32_t, AccessibilityObservationFailure> readWindowID(
      const platform::AccessibilityElement& element, WindowIdentity expected) const;

 private:
  platform::AccessibilityClient* client_;
};

// Reads both; `elementIdentityChanged` when the element now stands for another window.
std::expected<void, AccessibilityObservationFailure> verifyElementIdentity(
    const AXWindowIdentityReader& identityReader, const AXWindowIDReader& windowIDReader,
    const platform::AccessibilityElement& element, WindowIdentity expected);

}  // namespace wayfern
