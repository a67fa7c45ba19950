#pragma once
// AXFocusedWindowReader: which window of an application has accessibility focus, read from its
// application element ("AXFocusedWindow") and proved by the window element's own process and window
// number. Blocks until the target answers: never call it on the main context.
#include <cstdint>
#include <expected>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"

namespace platform {
class AccessibilityClient;
struct AccessibilityElement;
}  // namespace platform

namespace wayfern {

struct FocusedWindowReading {
  OBSERVATION_CASE(focused, WindowIdentity identity;);
  OBSERVATION_CASE(unavailable, FocusedWindowAvailabilityReason reason;);
  OBSERVATION_CASES(FocusedWindowReading, focused, unavailable);

  // The event of this reading, with fresh accessibility evidence stamped now.
  FocusedWindowDiscoveryEvent event(std::int32_t processID) const;
};

class AXFocusedWindowReader {
 public:
  explicit AXFocusedWindowReader(platform::AccessibilityClient& client) : client_(&client) {}

  // An application without a focused window is a reading (`noFocusedWindow`), not a failure; so is a
  // focused window whose number cannot be told (`windowIdentifierUnavailable`).
  std::expected<FocusedWindowReading, FocusedWindowDiscoveryFailure> readFocusedWindow(
      const platform::AccessibilityElement& application, std::int32_t processID) const;

 private:
  platform::AccessibilityClient* client_;
};

}  // namespace wayfern
