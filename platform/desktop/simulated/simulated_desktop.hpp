#pragma once
// SimulatedDesktop: one deterministic desktop behind every interface of the desktop layer, for exact
// scenario tests. The test builds the world (screens, windows with owners, stacking and spaces,
// applications, the pointer), changes it (move, resize, minimise, raise, close, terminate, activate,
// press) and every view stays consistent: a move changes the records and sends the geometry
// notification of a window that notifications were requested for; a termination removes the
// application's windows and posts its notification; the window events follow the same changes. Faults are scripted per operation (statuses,
// lists that cannot be had, malformed records, monitors that cannot be installed, calls that throw),
// each call can take virtual time on the test's clock, and every call is counted.
//
// Handlers run synchronously on the thread that changes the world, outside the desktop's lock, so a
// handler may call back into it. Thread-safe.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/desktop/desktop_registrations.hpp"
#include "platform/desktop/display_screens.hpp"
#include "platform/desktop/own_windows.hpp"
#include "platform/desktop/managed_space_window_lists.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/pointer_monitor.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/window_manager_frames.hpp"
#include "platform/desktop/window_server_connection.hpp"
#include "platform/desktop/window_event_monitor.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "platform/desktop/window_space_operations.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace platform {

FOUNDATION_NAMED_ENUM(SimulatedDesktopOperation, screens, mainDisplayID, copyWindowRecord, copyWindowRecords,
                      copyOnScreenWindowList, open, mainConnectionID, registerNotify, removeNotify,
                      requestNotificationsForWindows, getWindowBounds, getWindowOwner, connectionGetPID,
                      copyManagedDisplayForWindow, displayIDForDisplayUUID, copySpaces, spaceType, spaceTransform,
                      frontmostApplicationProcessID, addObserver, addLocalMonitor, addGlobalMonitor, mouseLocation,
                      windowWithNumber, observeWindow, activeWindow, activateWindow, copyWindowListDescriptions,
                      openSpaceWindowLists, spaceListConnectionID, copyManagedDisplaySpaces,
                      copyWindowsWithOptionsAndTags, copyAssociatedWindows)

// What a window-server call on a window that does not exist answers (an illegal argument).
inline constexpr std::int32_t kSimulatedNoSuchWindowStatus = 1001;

struct SimulatedWindow {
  std::uint32_t windowID = 0;
  std::int32_t ownerProcessID = 0;
  // Outer frame, top-left window-server coordinates.
  DesktopRect bounds{};
  std::int64_t layer = 0;
  bool onScreen = true;
  double alpha = 1;
  // What lists with titles tell of it: the window-server name and the application it names.
  std::optional<std::string> title{};
  std::optional<std::string> applicationID{};
  std::optional<std::string> windowClass{};
  bool minimized = false;
  // The desktop's own background window: never in the on-screen list.
  bool desktopElement = false;
  std::vector<std::uint64_t> spaces{};
  // The display that manages it; the main display when not set.
  std::optional<std::uint32_t> managedDisplayID{};
  // Set for a window of this application.
  std::optional<OwnWindowDescription> own{};
  // The window it belongs to (a dialog's parent).
  std::optional<std::uint32_t> transientFor{};
};

struct SimulatedSpace {
  std::int32_t type = kWindowedSpaceType;
  SpaceTransform transform;
};

class SimulatedDesktop final : public DisplayScreens,
                               public WindowListQueries,
                               public WindowInventoryQueries,
                               public WindowServerConnection,
                               public WindowSpaceOperations,
                               public WorkspaceEvents,
                               public PointerMonitor,
                               public WindowEventMonitor,
                               public OwnWindows,
                               public WindowActivation,
                               public WindowManagerFrames {
 public:
  // Calls given a latency advance `clock` by it; without a clock latencies are not allowed.
  explicit SimulatedDesktop(foundation::VirtualClock* clock = nullptr);

  // --- the world ---
  void setScreens(std::vector<ScreenDescription> screens);
  void setMainDisplayID(std::uint32_t displayID);
  // A window opens frontmost.
  void addWindow(SimulatedWindow window);
  std::optional<SimulatedWindow> window(std::uint32_t windowID) const;
  // Top-left window-server coordinates; each sends the notification of what changed.
  void moveWindow(std::uint32_t windowID, DesktopPoint origin);
  void resizeWindow(std::uint32_t windowID, double width, double height);
  // A minimised window is not on screen.
  void setMinimized(std::uint32_t windowID, bool minimized);
  void raiseWindow(std::uint32_t windowID);
  void closeWindow(std::uint32_t windowID);
  void setWindowOwner(std::uint32_t windowID, std::int32_t processID);
  void setWindowSpaces(std::uint32_t windowID, std::vector<std::uint64_t> spaces);
  void setSpace(std::uint64_t spaceID, SimulatedSpace space);
  // Removes the process's windows, then posts its termination.
  void terminateApplication(std::int32_t processID);
  // Makes it frontmost, then posts its activation.
  void activateApplication(std::int32_t processID);
  // Without a notification: none, or any value the desktop might give (0 included).
  void setFrontmostApplication(std::optional<std::int32_t> processID);
  void postWorkspaceNotification(const WorkspaceNotification& notification);
  void setPointerLocation(DesktopPoint location);
  // Moves the pointer there and reports the event to the global monitors, or to the local ones when
  // the event went to this application.
  void pointerEvent(PointerEventType type, DesktopPoint location, bool toThisApplication = false);
  void setMainConnectionID(std::int32_t connection);
  void setWindowServerAvailability(std::expected<void, WindowServerOpenFailure> availability);
  // Hands raw notification data to every registration of `eventType`, as a misbehaving server might.
  void deliverWindowServerNotification(std::uint32_t eventType, std::span<const std::byte> data);

  // --- faults, latency and counters ---
  // The next `count` calls of `operation` fail with `status`: a list call answers no list, a status
  // call answers the status, a guarded call answers the status as its GuardedCallStatus (0: made,
  // with no result), a monitor is not installed, a display lookup answers 0.
  void failNextCalls(SimulatedDesktopOperation operation, std::int64_t status, std::size_t count = 1);
  // The next call of `operation` throws.
  void throwOnNextCall(SimulatedDesktopOperation operation);
  // The next window-list call (of any of the three) answers exactly this.
  void replaceNextWindowList(std::optional<WindowRecordList> answer);
  // The window's record in every list, whatever the world says, until the window closes.
  void overrideWindowRecord(std::uint32_t windowID, RecordValue record);
  // The next whole-list description answers exactly this.
  void replaceNextWindowListDescriptions(std::optional<RecordValue> answer);
  // The managed spaces are those of setSpace, else those the windows are on. The next description of
  // them, or the next window list of spaces, answers exactly this instead.
  void replaceNextManagedDisplaySpaces(RecordValue answer);
  void replaceNextSpaceWindowList(RecordValue answer);
  // The spaces the last window list of spaces was asked for, in the order given.
  std::vector<std::uint64_t> lastSpaceWindowListSpaces() const;
  void setCallLatency(SimulatedDesktopOperation operation, std::chrono::nanoseconds latency);
  std::size_t callCount(SimulatedDesktopOperation operation) const;
  std::vector<std::uint32_t> notificationWindows() const;
  std::size_t notificationRegistrationCount() const;
  std::size_t workspaceObserverCount() const;
  std::size_t pointerMonitorCount() const;
  std::size_t windowObserverCount() const;

  // --- DisplayScreens ---
  std::vector<ScreenDescription> screens() override;
  std::uint32_t mainDisplayID() override;
  // --- WindowListQueries ---
  std::optional<WindowRecordList> copyWindowRecords(std::uint32_t windowID) override;
  std::optional<WindowRecordList> copyWindowRecords(std::span<const std::uint32_t> windowIDs) override;
  std::optional<WindowRecordList> copyOnScreenWindowList() override;
  // --- WindowInventoryQueries ---
  // Every window but desktop elements, on screen or not, front to back.
  std::optional<RecordValue> copyWindowListDescriptions(bool withTitles) override;
  GuardedResult<std::vector<std::uint32_t>> copyAssociatedWindows(std::uint32_t windowID) override;
  // --- ManagedSpaceWindowLists ---
  // Open as the window server is (setWindowServerAvailability); the connection is the main one.
  // A scripted failure status of a guarded call answers it as its GuardedCallStatus.
  std::expected<void, WindowServerOpenFailure> openSpaceWindowLists() override;
  std::uint32_t spaceListConnectionID() override;
  GuardedResult<RecordValue> copyManagedDisplaySpaces(std::uint32_t connection) override;
  // The windows on any of `spaces`, front to back, of every owner (0) or of the owner's process.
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
  std::int32_t requestNotificationsForWindows(std::int32_t connection,
                                              std::span<const std::uint32_t> windowIDs) override;
  WindowServerCallResult<DesktopRect> getWindowBounds(std::int32_t connection, std::uint32_t windowID) override;
  WindowServerCallResult<std::int32_t> getWindowOwner(std::int32_t connection, std::uint32_t windowID) override;
  WindowServerCallResult<std::int32_t> connectionGetPID(std::int32_t connection) override;
  GuardedResult<std::string> copyManagedDisplayForWindow(std::int32_t connection, std::uint32_t windowID) override;
  std::uint32_t displayIDForDisplayUUID(std::string_view uuid) override;
  // --- WindowManagerFrames: the simulated windows draw their own frames and no window manager lists
  // their actions, so their controls are the accessibility elements' ---
  std::expected<WindowManagerFrame, WindowManagerFrameError> frameOfWindow(std::uint32_t windowID) override;
  // --- WindowSpaceOperations ---
  GuardedResult<std::vector<std::uint64_t>> copySpaces(std::uint32_t windowID) override;
  GuardedResult<std::int32_t> spaceType(std::uint64_t spaceID) override;
  GuardedResult<SpaceTransform> spaceTransform(std::uint64_t spaceID) override;
  // --- WorkspaceEvents ---
  std::optional<std::int32_t> frontmostApplicationProcessID() override;
  WorkspaceObserverToken addObserver(std::string_view name, WorkspaceNotificationHandler handler) override;
  void removeObserver(WorkspaceObserverToken token) override;
  // --- PointerMonitor ---
  std::optional<PointerMonitorToken> addLocalMonitor(PointerEventMask mask, PointerEventHandler handler) override;
  std::optional<PointerMonitorToken> addGlobalMonitor(PointerEventMask mask, PointerEventHandler handler) override;
  void removeMonitor(PointerMonitorToken token) override;
  DesktopPoint mouseLocation() override;
  // --- WindowEventMonitor ---
  std::optional<WindowEventToken> observeWindow(std::uint32_t windowID, WindowEventHandler handler) override;
  void removeWindowObserver(WindowEventToken token) override;
  // --- OwnWindows ---
  std::optional<OwnWindowDescription> windowWithNumber(std::uint32_t windowID) override;
  // --- WindowActivation ---
  // The window activated last, while it is open.
  std::optional<std::uint32_t> activeWindow() override;
  // Raises the window, then activates its owner (frontmost, with its notification);
  // kSimulatedNoSuchWindowStatus for a window that does not exist.
  std::int32_t activateWindow(std::uint32_t windowID) override;

 private:
  struct OperationScript {
    std::deque<std::int64_t> failures;
    bool throwNext = false;
    std::chrono::nanoseconds latency{};
    std::size_t calls = 0;
  };

  // Counts the call, takes its latency, throws when scripted to; the failure status due, if any.
  std::optional<std::int64_t> enterCall(SimulatedDesktopOperation operation);
  std::optional<WindowRecordList> listCall(SimulatedDesktopOperation operation,
                                           const std::function<WindowRecordList()>& answer);
  // Needs the lock held.
  std::vector<SimulatedWindow>::iterator findWindow(std::uint32_t windowID);
  RecordValue recordOf(const SimulatedWindow& window) const;

  foundation::VirtualClock* clock_;
  mutable std::mutex mutex_;
  std::map<SimulatedDesktopOperation, OperationScript> scripts_;
  std::vector<ScreenDescription> screens_;
  std::uint32_t mainDisplayID_ = 0;
  // Front to back.
  std::vector<SimulatedWindow> windows_;
  std::optional<std::uint32_t> activeWindow_;
  std::map<std::uint32_t, RecordValue> recordOverrides_;
  std::map<std::uint64_t, SimulatedSpace> spaces_;
  std::deque<std::optional<WindowRecordList>> listReplacements_;
  std::deque<std::optional<RecordValue>> descriptionReplacements_;
  std::deque<RecordValue> managedSpacesReplacements_;
  std::deque<RecordValue> spaceWindowListReplacements_;
  std::vector<std::uint64_t> lastSpaceWindowListSpaces_;
  std::optional<std::int32_t> frontmost_;
  DesktopPoint pointer_;
  std::int32_t mainConnection_ = 1;
  std::expected<void, WindowServerOpenFailure> availability_;
  // Delivers at once, on the thread that changes the world.
  std::shared_ptr<DesktopRegistrations> registrations_;
};

}  // namespace platform
