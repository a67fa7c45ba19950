#include "app/companion/target_window/companion_target_window_frame.hpp"

#include "app/windows/accessibility_source/elements/ax_window_geometry_reader.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern {

std::expected<AppKitGlobalRect, AccessibilityObservationFailure> readCompanionTargetWindowFrame(
    platform::AccessibilityClient& client, const platform::AccessibilityElement& element, WindowIdentity identity,
    const DesktopTopology& topology) {
  const AXWindowGeometryReader reader(client);
  const auto position = reader.readPosition(element, identity);
  if (!position) return std::unexpected(position.error());
  const auto size = reader.readSize(element, identity);
  if (!size) return std::unexpected(size.error());
  const RawWindowFrame raw{{position->x, position->y, size->width, size->height},
                           WindowCoordinateSpace::accessibilityGlobalTopLeft};
  auto geometry = normalizeWindowFrame(raw, topology);
  if (!geometry) return std::unexpected(AccessibilityObservationFailure::geometry{std::move(geometry).error()});
  return geometry->frame;
}

std::optional<AppKitGlobalRect> companionTargetWindowManagerFrame(platform::WindowServerConnection& windowServer,
                                                                  WindowIdentity identity,
                                                                  const DesktopTopology& topology) {
  const auto bounds = windowServer.getWindowBounds(windowServer.mainConnectionID(), identity.windowID);
  if (!bounds) return std::nullopt;
  const RawWindowFrame raw{{bounds->x, bounds->y, bounds->width, bounds->height},
                           WindowCoordinateSpace::accessibilityGlobalTopLeft};
  auto geometry = normalizeWindowFrame(raw, topology);
  if (!geometry) return std::nullopt;
  return geometry->frame;
}

}  // namespace wayfern
