#include "platform/desktop/x11/x11_monitors.hpp"

#include "platform/desktop/x11/x11_properties.hpp"

namespace platform {

const X11Monitor* X11MonitorLayout::primary() const {
  for (const auto& monitor : monitors) {
    if (monitor.primary) return &monitor;
  }
  return monitors.empty() ? nullptr : &monitors.front();
}

DesktopPoint X11MonitorLayout::origin() const {
  const auto* main = primary();
  return main == nullptr ? DesktopPoint{} : DesktopPoint{main->rootFrame.x, main->rootFrame.y};
}

DesktopRect X11MonitorLayout::toScreenCoordinates(const DesktopRect& root) const {
  const auto* main = primary();
  const double height = main == nullptr ? 0 : main->rootFrame.height;
  const auto shift = origin();
  return DesktopRect{root.x - shift.x, height - (root.y - shift.y + root.height), root.width, root.height};
}

DesktopPoint X11MonitorLayout::toScreenCoordinates(DesktopPoint root) const {
  const auto rect = toScreenCoordinates(DesktopRect{root.x, root.y, 0, 0});
  return DesktopPoint{rect.x, rect.y};
}

std::vector<ScreenDescription> X11MonitorLayout::screens() const {
  std::vector<ScreenDescription> described;
  for (const auto& monitor : monitors) {
    described.push_back({RecordValue::integer(monitor.displayID), toScreenCoordinates(monitor.rootFrame),
                         toScreenCoordinates(monitor.rootVisibleFrame)});
  }
  return described;
}

const X11Monitor* X11MonitorLayout::monitorShowing(const DesktopRect& root) const {
  const X11Monitor* best = nullptr;
  double bestArea = 0;
  for (const auto& monitor : monitors) {
    const auto overlap = monitor.rootFrame.intersection(root);
    const double area = overlap.width * overlap.height;
    if (area > bestArea) {
      best = &monitor;
      bestArea = area;
    }
  }
  return best;
}

X11MonitorLayoutRequest requestMonitorLayout(XcbConnection& connection) {
  auto* raw = connection.raw();
  return {xcb_randr_get_monitors(raw, connection.root(), 1),
          requestProperty(raw, connection.root(), connection.atoms().netCurrentDesktop, XCB_ATOM_CARDINAL, 1),
          requestProperty(raw, connection.root(), connection.atoms().netWorkarea, XCB_ATOM_CARDINAL)};
}

std::expected<X11MonitorLayout, X11ReplyError> readMonitorLayout(XcbConnection& connection, X11Deadline deadline) {
  return collectMonitorLayout(connection, requestMonitorLayout(connection), deadline);
}

std::expected<X11MonitorLayout, X11ReplyError> collectMonitorLayout(XcbConnection& connection,
                                                                    const X11MonitorLayoutRequest& request,
                                                                    X11Deadline deadline) {
  auto monitorsReply = connection.reply<xcb_randr_get_monitors_reply_t>(request.monitors, deadline);
  auto desktopReply = connection.reply<xcb_get_property_reply_t>(request.currentDesktop, deadline);
  auto workAreaReply = connection.reply<xcb_get_property_reply_t>(request.workArea, deadline);
  if (!monitorsReply) return std::unexpected(monitorsReply.error());

  // The work area of the current desktop: four values per desktop.
  std::optional<DesktopRect> workArea;
  if (desktopReply && workAreaReply) {
    const auto desktop = propertyValues(desktopReply->get(), XCB_ATOM_CARDINAL).first().value_or(0);
    const auto areas = propertyValues(workAreaReply->get(), XCB_ATOM_CARDINAL).values;
    if (areas.size() >= 4 * (std::size_t{desktop} + 1)) {
      const auto* area = &areas[4 * std::size_t{desktop}];
      workArea = DesktopRect{double(area[0]), double(area[1]), double(area[2]), double(area[3])};
    }
  }

  X11MonitorLayout layout;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitorsReply->get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    const auto* info = it.data;
    X11Monitor monitor;
    monitor.primary = info->primary != 0;
    monitor.rootFrame = DesktopRect{double(info->x), double(info->y), double(info->width), double(info->height)};
    const int outputs = xcb_randr_monitor_info_outputs_length(info);
    monitor.displayID = outputs > 0 ? *xcb_randr_monitor_info_outputs(info) : info->name;
    monitor.rootVisibleFrame = workArea ? monitor.rootFrame.intersection(*workArea) : monitor.rootFrame;
    layout.monitors.push_back(monitor);
  }
  return layout;
}

}  // namespace platform
