#pragma once
// What the target window's reader, operator and activator reach the desktop through. Every reference
// outlives them (the host composition owns the desktop services for the application's life).
#include <chrono>
#include <cstdint>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/target_window/companion_local_target_windows.hpp"

namespace platform {
class AccessibilityClient;
class WindowActivation;
class WindowServerConnection;
class WindowEventMonitor;
class WorkspaceEvents;
}  // namespace platform

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

// How long the read-back after a write waits for the window manager to apply it. Long enough for a
// window manager under load, short enough that a refused write is told quickly.
inline constexpr std::chrono::milliseconds kTargetWindowSettleLimit{250};

struct CompanionTargetWindowAccess {
  // Other applications' windows; each call bounded by the client's messaging time-out.
  platform::AccessibilityClient& accessibility;
  // The frontmost application (the owner of the active window; our own panels never count).
  platform::WorkspaceEvents& workspace;
  // The window manager's announcements of a window's new frame.
  platform::WindowEventMonitor& windowEvents;
  // Asking the window manager to activate a window, as a pager does.
  platform::WindowActivation& activation;
  // The frames the window manager gave the windows, as its notices left them: read with no round trip.
  platform::WindowServerConnection& windowServer;
  // Where the blocking calls run, never on the main context.
  foundation::BlockingExecutor& blocking;
  // This application's own windows, used on `mainExecutor`.
  CompanionLocalTargetWindows& localWindows;
  boost::asio::any_io_executor mainExecutor;
  std::int32_t ownProcessID = 0;
  std::chrono::milliseconds settleLimit = kTargetWindowSettleLimit;
};

}  // namespace wayfern
