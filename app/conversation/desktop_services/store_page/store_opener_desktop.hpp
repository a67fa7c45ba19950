#pragma once
// What the exact-window route reaches the desktop through: the window server's records and active
// window, the frontmost application, and other applications' accessibility trees. Their calls block
// (each bounded by its own time-out), so the route makes them on `blocking`, never on the main context.
// Every reference lives as long as the object that holds it.
#include <functional>
#include <memory>

namespace foundation {
class BlockingExecutor;
}
namespace platform {
class AccessibilityClient;
class WindowActivation;
class WindowInventoryQueries;
class WindowListQueries;
class WorkspaceEvents;
}  // namespace platform

namespace wayfern {

struct StoreOpenerDesktop {
  platform::WindowListQueries& windowList;
  platform::WindowInventoryQueries& inventory;
  platform::WorkspaceEvents& workspace;
  platform::WindowActivation& activation;
  platform::AccessibilityClient& accessibility;
  foundation::BlockingExecutor& blocking;
};

// The desktop as it is at the time of a call; none while there is none to reach (not open yet, or never).
using StoreOpenerDesktopSource = std::function<std::shared_ptr<const StoreOpenerDesktop>()>;

}  // namespace wayfern
