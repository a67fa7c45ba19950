#pragma once
// X11Desktop: the desktop layer on an X11 display with an EWMH window manager. Two connections of its
// own to the display it is given (never an inherited DISPLAY by default): one answers the queries, the
// other is read by the event reader. Every request waits for its reply under the call time-out; a
// query that cannot be answered because the connection broke answers "no list", a status or a guarded
// failure, never blocks and never ends the process, and `failure()` then says `connectionLost`.
//
// Where things come from: windows and their stacking from EWMH (`_NET_CLIENT_LIST`, the root's
// children for the true order), bounds from the client's geometry with `_NET_FRAME_EXTENTS` (less
// `_GTK_FRAME_EXTENTS`, given apart with the shadow as `boundsWithClientShadow`), owners from
// X-Resource (never `_NET_WM_PID`, which any client may write),
// screens from RandR monitors and `_NET_WORKAREA`, wake, unlock and session changes from the login manager
// and the screen saver over D-Bus, desktops from `_NET_WM_DESKTOP` and
// `_NET_WM_STATE_FULLSCREEN` (a full-screen window has a space of its own), the frontmost application
// from `_NET_ACTIVE_WINDOW`, the pointer from XInput 2, the window manager's title-bar controls from
// `_NET_WM_ALLOWED_ACTIONS`.
//
// Window-server status words: the X error code of a refused request (3 for a window that no longer
// exists), kX11CallDeadlineStatus when the server did not answer in time, kX11ConnectionLostStatus.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/desktop/display_screens.hpp"
#include "platform/desktop/input_focus.hpp"
#include "platform/desktop/main_context_post.hpp"
#include "platform/desktop/pointer_monitor.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/window_change_signals.hpp"
#include "platform/desktop/window_event_monitor.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/window_manager_frames.hpp"
#include "platform/desktop/window_server_connection.hpp"
#include "platform/desktop/window_space_operations.hpp"
#include "platform/desktop/workspace_events.hpp"
#include "platform/desktop/x11/login_session_notifications.hpp"
#include "platform/desktop/x11/x11_desktop_failure.hpp"

namespace platform {

inline constexpr std::int32_t kX11CallDeadlineStatus = 1000;
inline constexpr std::int32_t kX11ConnectionLostStatus = 1001;

struct X11DesktopOptions {
  // ":3", say.
  std::string displayName;
  // How long any one call waits for the server.
  std::chrono::milliseconds callTimeout{2000};
  // Where workspace, pointer and window handlers run.
  MainContextPost post;
  // Told once, on the reader's thread, when the observation connection breaks.
  std::function<void(const X11DesktopFailure&)> connectionLost;
  // Where wake, unlock and session changes are announced (see LoginSessionNotifications): the buses'
  // standard addresses unless given; a bus that cannot be reached is logged and goes unheard.
  LoginSessionNotificationsOptions sessionNotifications;
};

class XcbConnection;
class X11EventReader;
class DesktopRegistrations;

class X11Desktop final : public DisplayScreens,
                         public WindowListQueries,
                         public WindowInventoryQueries,
                         public WindowServerConnection,
                         public WindowSpaceOperations,
                         public WorkspaceEvents,
                         public PointerMonitor,
                         public WindowEventMonitor,
                         public WindowChangeSignals,
                         public WindowActivation,
                         public InputFocus,
                         public WindowManagerFrames {
 public:
  static std::expected<std::shared_ptr<X11Desktop>, X11DesktopFailure> open(X11DesktopOptions options);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Why the desktop can no longer serve; nothing while it can.
  std::optional<X11DesktopFailure> failure() const;
  // True once the session buses are listened to, or given up (see LoginSessionNotifications).
  bool sessionNotificationsListening(std::chrono::milliseconds timeout) const;

  // --- DisplayScreens ---
  std::vector<ScreenDescription> screens() override;
  std::uint32_t mainDisplayID() override;
  // --- WindowListQueries ---
  std::optional<WindowRecordList> copyWindowRecords(std::uint32_t windowID) override;
  std::optional<WindowRecordList> copyWindowRecords(std::span<const std::uint32_t> windowIDs) override;
  std::optional<WindowRecordList> copyOnScreenWindowList() override;
  // --- WindowInventoryQueries ---
  // The managed clients, mapped or not, and the popups that show, in the root's stacking order.
  std::optional<RecordValue> copyWindowListDescriptions(bool withTitles) override;
  // From the WM_TRANSIENT_FOR of the managed clients.
  GuardedResult<std::vector<std::uint32_t>> copyAssociatedWindows(std::uint32_t windowID) override;
  // --- ManagedSpaceWindowLists ---
  // This client's resource base is its connection. Only the list of every owner (0) is offered; the
  // options and tag words have no X11 meaning and are not looked at.
  std::expected<void, WindowServerOpenFailure> openSpaceWindowLists() override;
  std::uint32_t spaceListConnectionID() override;
  GuardedResult<RecordValue> copyManagedDisplaySpaces(std::uint32_t connection) override;
  GuardedResult<RecordValue> copyWindowsWithOptionsAndTags(std::uint32_t connection, std::uint32_t owner,
                                                           std::span<const std::uint64_t> spaces,
                                                           std::uint32_t options, std::uint64_t setTags,
                                                           std::uint64_t clearTags) override;
  // --- WindowServerConnection ---
  std::expected<void, WindowServerOpenFailure> open() override;
  std::int32_t mainConnectionID() override;
  std::int32_t registerNotify(std::int32_t connection, WindowServerNotifyCallback callback, std::uint32_t eventType,
                              std::uintptr_t context) override;
  std::int32_t removeNotify(std::int32_t connection, WindowServerNotifyCallback callback, std::uint32_t eventType,
                            std::uintptr_t context) override;
  // Returns once the server takes the new windows' selections (at most the call time-out), so a
  // change made right after is announced; the same holds for observeWindow.
  std::int32_t requestNotificationsForWindows(std::int32_t connection,
                                              std::span<const std::uint32_t> windowIDs) override;
  WindowServerCallResult<DesktopRect> getWindowBounds(std::int32_t connection, std::uint32_t windowID) override;
  WindowServerCallResult<std::int32_t> getWindowOwner(std::int32_t connection, std::uint32_t windowID) override;
  WindowServerCallResult<std::int32_t> connectionGetPID(std::int32_t connection) override;
  GuardedResult<std::string> copyManagedDisplayForWindow(std::int32_t connection, std::uint32_t windowID) override;
  std::uint32_t displayIDForDisplayUUID(std::string_view uuid) override;
  // --- WindowSpaceOperations ---
  GuardedResult<std::vector<std::uint64_t>> copySpaces(std::uint32_t windowID) override;
  GuardedResult<std::int32_t> spaceType(std::uint64_t spaceID) override;
  GuardedResult<SpaceTransform> spaceTransform(std::uint64_t spaceID) override;
  // --- WorkspaceEvents ---
  std::optional<std::int32_t> frontmostApplicationProcessID() override;
  WorkspaceObserverToken addObserver(std::string_view name, WorkspaceNotificationHandler handler) override;
  void removeObserver(WorkspaceObserverToken token) override;
  // --- PointerMonitor ---
  // Local monitors are installed but stay silent: the X server reports every press globally.
  std::optional<PointerMonitorToken> addLocalMonitor(PointerEventMask mask, PointerEventHandler handler) override;
  std::optional<PointerMonitorToken> addGlobalMonitor(PointerEventMask mask, PointerEventHandler handler) override;
  void removeMonitor(PointerMonitorToken token) override;
  DesktopPoint mouseLocation() override;
  // --- WindowEventMonitor ---
  std::optional<WindowEventToken> observeWindow(std::uint32_t windowID, WindowEventHandler handler) override;
  void removeWindowObserver(WindowEventToken token) override;
  // --- WindowChangeSignals ---
  // From the event reader's notices of the window: its frame, map state, state properties, desktop
  // and destruction, and every switch of the current desktop.
  WindowChangeToken observeWindowChanges(std::uint32_t windowID, WindowChangeHandler handler) override;
  void removeWindowChangeObserver(WindowChangeToken token) override;
  // --- WindowActivation ---
  // `_NET_ACTIVE_WINDOW` of the root.
  std::optional<std::uint32_t> activeWindow() override;
  // The `_NET_ACTIVE_WINDOW` request a pager sends, made once the server has answered a round trip.
  std::int32_t activateWindow(std::uint32_t windowID) override;
  // --- InputFocus ---
  // The focus window itself (a toolkit may focus a child of its top-level window), and the process
  // (X-Resource) of the client window holding it: the managed client it lies in, else the root's child.
  std::optional<InputFocusHolder> inputFocusHolder() override;
  // XSetInputFocus at the server's current time, confirmed by reading the focus back (BadMatch for a
  // window that does not show).
  std::int32_t focusWindow(std::uint32_t windowID) override;
  // --- WindowManagerFrames ---
  std::expected<WindowManagerFrame, WindowManagerFrameError> frameOfWindow(std::uint32_t windowID) override;

 private:
  struct Private;
  explicit X11Desktop(std::unique_ptr<Private> state);
  std::unique_ptr<Private> state_;
};

}  // namespace platform
