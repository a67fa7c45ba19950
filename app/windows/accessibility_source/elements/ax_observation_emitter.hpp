#pragma once
// AXObservationEmitter: turns reads of a window element into observations with accessibility evidence.
// Every operation checks, before and after its reads, that the element still stands for the expected
// window, and returns nothing it read when that check fails. Blocking: never on the main context.
#include <expected>
#include <vector>

#include "app/windows/accessibility_source/elements/ax_window_geometry_reader.hpp"
#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"

namespace wayfern {

class AXObservationEmitter {
 public:
  explicit AXObservationEmitter(platform::AccessibilityClient& client);

  // The geometry alone. No lifecycle: on this desktop the element's minimised flag is the window manager's
  // state, which the window-server source reads itself as it changes; a second, later or earlier, reading
  // of it would contradict that source's for the time between the two.
  std::expected<std::vector<WindowObservation>, WindowObservationSourceError> initialObservations(
      const platform::AccessibilityElement& element, WindowIdentity identity, const DesktopTopology& topology) const;
  std::expected<WindowObservation, WindowObservationSourceError> geometryObservation(
      const platform::AccessibilityElement& element, WindowIdentity identity, const DesktopTopology& topology) const;

 private:
  std::expected<void, AccessibilityObservationFailure> verifyIdentity(const platform::AccessibilityElement& element,
                                                                      WindowIdentity identity) const;
  std::expected<WindowObservation, AccessibilityObservationFailure> buildGeometry(
      const platform::AccessibilityElement& element, WindowIdentity identity, const DesktopTopology& topology,
      std::chrono::system_clock::time_point observedAt) const;

  AXWindowIdentityReader identityReader_;
  AXWindowIDReader windowIDReader_;
  AXWindowGeometryReader reader_;
};

}  // namespace wayfern
