#pragma once
// AXWindowGeometryReader: the position and size of a window element, as the target
// reports them (top-left global coordinates; finiteness and sign are left to the caller).
#include <expected>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace platform {
class AccessibilityClient;
struct AccessibilityElement;
}  // namespace platform

namespace wayfern {

struct AXWindowSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const AXWindowSize&, const AXWindowSize&) = default;
};

class AXWindowGeometryReader {
 public:
  explicit AXWindowGeometryReader(platform::AccessibilityClient& client) : client_(&client) {}

  std::expected<GeometryPoint, AccessibilityObservationFailure> readPosition(const platform::AccessibilityElement& element,
                                                                             WindowIdentity identity) const;
  std::expected<AXWindowSize, AccessibilityObservationFailure> readSize(const platform::AccessibilityElement& element,
                                                                        WindowIdentity identity) const;

 private:
  platform::AccessibilityClient* client_;
};

}  // namespace wayfern
