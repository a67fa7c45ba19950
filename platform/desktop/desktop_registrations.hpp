#pragma once
// DesktopRegistrations: who listens to what on a desktop (geometry notification callbacks and the
// windows they are asked for, workspace observers, pointer monitors, window observers) and the
// delivery of each happening to them. Window-server callbacks run on the thread that delivers, as that
// interface allows; everything else is posted to the main context, and a handler removed before its
// delivery runs is not called. A window's observers go once its destruction has been delivered. Held by
// a std::shared_ptr: a delivery still queued when the desktop goes away does nothing. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/main_context_post.hpp"
#include "platform/desktop/pointer_monitor.hpp"
#include "platform/desktop/window_change_signals.hpp"
#include "platform/desktop/window_event_monitor.hpp"
#include "platform/desktop/window_server_connection.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace platform {

class DesktopRegistrations : public std::enable_shared_from_this<DesktopRegistrations> {
 public:
  explicit DesktopRegistrations(MainContextPost post);

  // Called (outside the lock) whenever the set of wanted windows changes.
  void setInterestChanged(std::function<void()> interestChanged);
  // The windows whose geometry notifications or events someone wants.
  std::set<std::uint32_t> wantedWindows() const;

  void addNotify(std::int32_t connection, WindowServerNotifyCallback callback, std::uint32_t eventType,
                 std::uintptr_t context);
  // False when no such registration exists.
  bool removeNotify(std::int32_t connection, WindowServerNotifyCallback callback, std::uint32_t eventType,
                    std::uintptr_t context);
  void setNotificationWindows(std::span<const std::uint32_t> windowIDs);
  // The geometry notifications of one window, when it is asked for.
  void deliverGeometry(std::uint32_t windowID, bool moved, bool resized);
  // Raw notification data to every registration of `eventType`, as a misbehaving server might send.
  void deliverNotification(std::uint32_t eventType, const void* data, std::ptrdiff_t length);
  std::vector<std::uint32_t> notificationWindows() const;
  std::size_t notificationRegistrationCount() const;

  WorkspaceObserverToken addWorkspaceObserver(std::string_view name, WorkspaceNotificationHandler handler);
  void removeWorkspaceObserver(WorkspaceObserverToken token);
  void postWorkspace(WorkspaceNotification notification);
  std::size_t workspaceObserverCount() const;

  PointerMonitorToken addPointerMonitor(bool local, PointerEventMask mask, PointerEventHandler handler);
  void removePointerMonitor(PointerMonitorToken token);
  // To the local monitors when the event went to this application, else to the global ones.
  void postPointer(PointerEvent event, bool toThisApplication);
  std::size_t pointerMonitorCount() const;

  WindowEventToken addWindowObserver(std::uint32_t windowID, WindowEventHandler handler);
  void removeWindowObserver(WindowEventToken token);
  void postWindowEvent(WindowEvent event);
  std::size_t windowObserverCount() const;

  WindowChangeToken addWindowChangeObserver(std::uint32_t windowID, WindowChangeHandler handler);
  void removeWindowChangeObserver(WindowChangeToken token);
  // Posts only when someone observes the window's changes.
  void postWindowChanged(std::uint32_t windowID);

 private:
  struct Notify {
    std::int32_t connection;
    WindowServerNotifyCallback callback;
    std::uint32_t eventType;
    std::uintptr_t context;
    friend bool operator==(const Notify&, const Notify&) = default;
  };
  struct WorkspaceObserver {
    std::string name;
    WorkspaceNotificationHandler handler;
  };
  struct PointerEntry {
    bool local;
    PointerEventMask mask;
    PointerEventHandler handler;
  };
  template <typename Handler>
  struct PerWindow {
    std::uint32_t windowID;
    Handler handler;
  };
  template <typename Handler>
  using PerWindowObservers = std::map<std::uint64_t, PerWindow<Handler>>;

  void interestChanged();
  // Adds or removes a window's observer, telling the interest handler.
  template <typename Handler>
  std::uint64_t addPerWindow(PerWindowObservers<Handler>& observers, std::uint32_t windowID, Handler handler);
  template <typename Handler>
  void removePerWindow(PerWindowObservers<Handler>& observers, std::uint64_t token);
  // Posts `handlersOf` (run under the lock on the main context) and calls what it selects with `value`.
  template <typename Handler, typename Value, typename Select>
  void postToHandlers(Value value, Select handlersOf);

  MainContextPost post_;
  mutable std::mutex mutex_;
  std::function<void()> interestChanged_;
  std::uint64_t nextToken_ = 1;
  std::vector<Notify> notifies_;
  std::set<std::uint32_t> notificationWindows_;
  std::map<WorkspaceObserverToken, WorkspaceObserver> workspaceObservers_;
  std::map<PointerMonitorToken, PointerEntry> pointerMonitors_;
  PerWindowObservers<WindowEventHandler> windowObservers_;
  PerWindowObservers<WindowChangeHandler> windowChangeObservers_;
};

}  // namespace platform
