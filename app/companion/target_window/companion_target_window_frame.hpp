#pragma once
// The frame of another application's window as its accessibility element reports it ("AXPosition",
// then "AXSize", top-left coordinates), turned into the bottom-left global space of the desktop
// topology and required to lie on one of its displays.
#include <expected>
#include <optional>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace platform {
class AccessibilityClient;
struct AccessibilityElement;
class WindowServerConnection;
}  // namespace platform

namespace wayfern {

// Read failures are the reader's; a frame that is not finite, has no area, lies on no display or
// cannot be flipped is `geometry` with the normalization error. Blocking: off the main context.
std::expected<AppKitGlobalRect, AccessibilityObservationFailure> readCompanionTargetWindowFrame(
    platform::AccessibilityClient& client, const platform::AccessibilityElement& element, WindowIdentity identity,
    const DesktopTopology& topology);

// The window's frame as the window manager's last notice of it left it in the desktop's readings (the
// same outer frame, in the same top-left coordinates, that its element reports); none where the desktop
// cannot tell or the frame does not normalize. Reads nothing from the application.
std::optional<AppKitGlobalRect> companionTargetWindowManagerFrame(platform::WindowServerConnection& windowServer,
                                                                  WindowIdentity identity,
                                                                  const DesktopTopology& topology);

}  // namespace wayfern
