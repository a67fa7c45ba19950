#pragma once
// WindowServerConnection: the window server's function table of connections, owners, bounds and
// geometry notifications. Calls answer their value or the non-zero status word the server gave,
// passed on unchanged; none throws or blocks past the backend's deadline.
//
// A connection is one client of the window server (on X11: one X client, named by the base of its
// resource ids); a window is owned by the connection that created it, and a connection belongs to a
// process as the server itself knows it (never as a client claims it).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/guarded_result.hpp"

namespace platform {

// The two geometry notifications: a window moved, a window changed size. Their data is exactly the
// window number, four bytes in the machine's byte order.
inline constexpr std::uint32_t kWindowMovedNotification = 806;
inline constexpr std::uint32_t kWindowResizedNotification = 807;

// Called on a thread of the backend's choosing; `context` is what was registered with it.
using WindowServerNotifyCallback = void (*)(std::uint32_t eventType, const void* data, std::ptrdiff_t length,
                                            std::uintptr_t context);

FOUNDATION_NAMED_ENUM(WindowServerOpenFailure, frameworkUnavailable, symbolUnavailable)

template <typename T>
using WindowServerCallResult = std::expected<T, std::int32_t>;

class WindowServerConnection {
 public:
  virtual ~WindowServerConnection() = default;

  // Whether the facility can be used at all; the answer stays the same for the object's lifetime.
  virtual std::expected<void, WindowServerOpenFailure> open() = 0;
  // This process's own connection; 0 or below when there is none.
  virtual std::int32_t mainConnectionID() = 0;

  virtual std::int32_t registerNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                      std::uint32_t eventType, std::uintptr_t context) = 0;
  virtual std::int32_t removeNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                    std::uint32_t eventType, std::uintptr_t context) = 0;
  // Replaces the set of windows whose geometry notifications the connection receives.
  virtual std::int32_t requestNotificationsForWindows(std::int32_t connection,
                                                      std::span<const std::uint32_t> windowIDs) = 0;

  // Top-left window-server coordinates: the window's outer frame.
  virtual WindowServerCallResult<DesktopRect> getWindowBounds(std::int32_t connection, std::uint32_t windowID) = 0;
  virtual WindowServerCallResult<std::int32_t> getWindowOwner(std::int32_t connection, std::uint32_t windowID) = 0;
  virtual WindowServerCallResult<std::int32_t> connectionGetPID(std::int32_t connection) = 0;

  // The display that manages the window, as the display's UUID text.
  virtual GuardedResult<std::string> copyManagedDisplayForWindow(std::int32_t connection, std::uint32_t windowID) = 0;
  // The display number of a display UUID text; 0 when the text is no UUID of a display known now.
  virtual std::uint32_t displayIDForDisplayUUID(std::string_view uuid) = 0;
};

}  // namespace platform
