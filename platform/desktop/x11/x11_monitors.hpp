#pragma once
// The monitors of the X screen (RandR 1.5) and the desktop's work area, turned into the layer's
// coordinates: window-server coordinates are X root coordinates shifted so that the primary monitor's
// top-left corner is (0, 0); screen coordinates are those flipped with the primary monitor's height.
#include <xcb/randr.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/display_screens.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

struct X11Monitor {
  // The monitor's first RandR output, or its name's atom when it has none; never 0.
  std::uint32_t displayID = 0;
  bool primary = false;
  DesktopRect rootFrame;
  // The work area of the current desktop within the monitor (the whole monitor without one).
  DesktopRect rootVisibleFrame;
};

struct X11MonitorLayout {
  std::vector<X11Monitor> monitors;

  // The primary monitor, else the first; nullptr without monitors.
  const X11Monitor* primary() const;
  // The primary monitor's top-left corner in root coordinates ((0, 0) without monitors).
  DesktopPoint origin() const;
  std::vector<ScreenDescription> screens() const;
  // Root rectangle to bottom-left screen coordinates.
  DesktopRect toScreenCoordinates(const DesktopRect& root) const;
  DesktopPoint toScreenCoordinates(DesktopPoint root) const;
  // The monitor with the largest overlap with a root rectangle; nullptr when none overlaps.
  const X11Monitor* monitorShowing(const DesktopRect& root) const;
};

// The layout in one exchange; or asked for first and collected later, so that other requests share the
// round trip.
struct X11MonitorLayoutRequest {
  xcb_randr_get_monitors_cookie_t monitors;
  xcb_get_property_cookie_t currentDesktop;
  xcb_get_property_cookie_t workArea;
};
X11MonitorLayoutRequest requestMonitorLayout(XcbConnection& connection);
std::expected<X11MonitorLayout, X11ReplyError> collectMonitorLayout(XcbConnection& connection,
                                                                    const X11MonitorLayoutRequest& request,
                                                                    X11Deadline deadline);
std::expected<X11MonitorLayout, X11ReplyError> readMonitorLayout(XcbConnection& connection, X11Deadline deadline);

}  // namespace platform
