#include "app/companion/target_window/gtk/gtk_companion_local_target_windows.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include "platform/accessibility/atspi/x11_window_directory.hpp"
#include "platform/desktop/gtk/gtk_own_windows.hpp"
#include "platform/desktop/gtk/gtk_window_activation.hpp"
#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

constexpr std::chrono::milliseconds kServerAnswerBound{1000};
constexpr double kTolerance = 1;

bool near(double a, double b) { return std::abs(a - b) <= kTolerance; }

}  // namespace

std::expected<std::unique_ptr<GtkCompanionLocalTargetWindows>, std::string> GtkCompanionLocalTargetWindows::open() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::unexpected("GTK's display is not an X11 one");
  const std::string name = gdk_display_get_name(display);
  auto connection = platform::XcbConnection::open(name);
  if (!connection) return std::unexpected("cannot connect to the X server for our own windows: " + connection.error().describe());
  auto directory = platform::X11WindowDirectory::open(name, kServerAnswerBound);
  if (!directory) return std::unexpected(std::move(directory).error());
  return std::unique_ptr<GtkCompanionLocalTargetWindows>(
      new GtkCompanionLocalTargetWindows(std::move(*connection), std::move(*directory)));
}

GtkCompanionLocalTargetWindows::GtkCompanionLocalTargetWindows(std::unique_ptr<platform::XcbConnection> connection,
                                                               std::unique_ptr<platform::X11WindowDirectory> directory)
    : connection_(std::move(connection)), directory_(std::move(directory)) {}

GtkCompanionLocalTargetWindows::~GtkCompanionLocalTargetWindows() = default;

std::optional<platform::X11ClientWindow> GtkCompanionLocalTargetWindows::ownManagedWindow(std::uint32_t windowID) {
  if (platform::gtkToplevelWithNumber(windowID) == nullptr) return std::nullopt;
  auto window = directory_->window(windowID);
  if (!window || !*window || (*window)->popup) return std::nullopt;
  return **window;
}

bool GtkCompanionLocalTargetWindows::mayBeMain(std::uint32_t windowID) {
  const auto description = platform::GtkOwnWindows().windowWithNumber(windowID);
  return description && description->canBecomeMain && ownManagedWindow(windowID).has_value();
}

std::optional<AppKitGlobalRect> GtkCompanionLocalTargetWindows::frameOfWindow(std::uint32_t windowID) {
  const auto window = ownManagedWindow(windowID);
  if (!window || window->hidden) return std::nullopt;
  const auto layout = platform::readMonitorLayout(*connection_, std::chrono::steady_clock::now() + kServerAnswerBound);
  if (!layout) return std::nullopt;
  // The directory's frames are relative to the primary monitor's top-left corner.
  const platform::DesktopPoint origin = layout->origin();
  const platform::DesktopRect& outer = window->outerFrame;
  const platform::DesktopRect flipped =
      layout->toScreenCoordinates(platform::DesktopRect{outer.x + origin.x, outer.y + origin.y, outer.width, outer.height});
  return AppKitGlobalRect{{flipped.x, flipped.y, flipped.width, flipped.height}};
}

void GtkCompanionLocalTargetWindows::awaitFrame(std::uint32_t windowID,
                                                const std::function<bool(const AppKitGlobalRect&)>& settled) {
  const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto frame = frameOfWindow(windowID);
    if (!frame || settled(*frame)) return;
    g_usleep(5000);
  }
}

void GtkCompanionLocalTargetWindows::setFrameOrigin(std::uint32_t windowID, AppKitGlobalPoint origin) {
  const auto current = frameOfWindow(windowID);
  if (!current) return;
  const GeometryRect& frame = current->rawValue;
  // The new top-left corner, as the directory counts: the bottom-left origin moves the top by as much.
  const auto top = directory_->window(windowID);
  if (!top || !*top) return;
  const double topY = (*top)->outerFrame.y - (origin.rawValue.y - frame.y);
  if (!directory_->requestOuterOrigin(windowID, platform::DesktopPoint{origin.rawValue.x, topY})) return;
  awaitFrame(windowID, [&](const AppKitGlobalRect& read) {
    return near(read.rawValue.x, origin.rawValue.x) && near(read.rawValue.y, origin.rawValue.y);
  });
}

void GtkCompanionLocalTargetWindows::setFrame(std::uint32_t windowID, AppKitGlobalRect frame) {
  GtkWindow* window = platform::gtkToplevelWithNumber(windowID);
  const auto current = frameOfWindow(windowID);
  if (window == nullptr || !current) return;
  const GeometryRect& wanted = frame.rawValue;
  if (!directory_->requestOuterSize(windowID, wanted.width, wanted.height)) return;
  gtk_widget_queue_resize(GTK_WIDGET(window));
  awaitFrame(windowID, [&](const AppKitGlobalRect& read) {
    return near(read.rawValue.width, wanted.width) && near(read.rawValue.height, wanted.height);
  });
}

AppKitGlobalRect GtkCompanionLocalTargetWindows::constrainFrameToScreen(std::uint32_t windowID, AppKitGlobalRect frame) {
  const auto layout = platform::readMonitorLayout(*connection_, std::chrono::steady_clock::now() + kServerAnswerBound);
  const auto current = frameOfWindow(windowID);
  if (!layout || layout->monitors.empty()) return frame;
  // The screen the window is on now, else the primary one; its area less the desktop's panels.
  const auto screens = layout->screens();
  const GeometryRect& place = current ? current->rawValue : frame.rawValue;
  const auto on = std::ranges::max_element(screens, {}, [&](const platform::ScreenDescription& screen) {
    const platform::DesktopRect& area = screen.frame;
    const double width = std::min(place.maxX(), area.maxX()) - std::max(place.minX(), area.x);
    const double height = std::min(place.maxY(), area.maxY()) - std::max(place.minY(), area.y);
    return width > 0 && height > 0 ? width * height : 0;
  });
  const platform::DesktopRect& visible = on->visibleFrame;
  GeometryRect& r = frame.rawValue;
  r.x = std::clamp(r.x, visible.x, std::max(visible.x, visible.maxX() - r.width));
  // Its top stays on the screen before its bottom does.
  r.y = std::clamp(r.y, std::min(visible.y, visible.maxY() - r.height), visible.maxY() - r.height);
  return frame;
}

bool GtkCompanionLocalTargetWindows::isActiveMainWindow(std::uint32_t windowID) {
  const auto active = directory_->activeWindow();
  return active && *active == windowID && mayBeMain(windowID);
}

std::optional<std::int64_t> GtkCompanionLocalTargetWindows::mainWindowNumber() {
  const auto active = directory_->activeWindow();
  if (active && *active && mayBeMain(**active)) return std::int64_t{**active};
  const auto ours = directory_->windowsOf(std::int32_t(getpid()));
  if (!ours) return std::nullopt;
  for (auto window = ours->rbegin(); window != ours->rend(); ++window) {
    if (!window->hidden && mayBeMain(window->window)) return std::int64_t{window->window};
  }
  return std::nullopt;
}

void GtkCompanionLocalTargetWindows::activateAndBringToFront(std::uint32_t windowID) {
  GtkWindow* window = platform::gtkToplevelWithNumber(windowID);
  if (window == nullptr) return;
  gtk_window_present(window);
  platform::requestWindowActivation(window);
}

}  // namespace wayfern
