#include "platform/desktop/simulated/simulated_desktop.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "foundation/contract/contract_violation.hpp"
#include "platform/desktop/display_uuid.hpp"

namespace platform {

using Operation = SimulatedDesktopOperation;

SimulatedDesktop::SimulatedDesktop(foundation::VirtualClock* clock) : clock_(clock) {}

// --- the world ---

void SimulatedDesktop::setScreens(std::vector<ScreenDescription> screens) {
  std::lock_guard lock(mutex_);
  screens_ = std::move(screens);
}

void SimulatedDesktop::setMainDisplayID(std::uint32_t displayID) {
  std::lock_guard lock(mutex_);
  mainDisplayID_ = displayID;
}

void SimulatedDesktop::addWindow(SimulatedWindow window) {
  std::lock_guard lock(mutex_);
  if (findWindow(window.windowID) != windows_.end()) {
    foundation::contractViolation("SimulatedDesktop: a window with this number exists already");
  }
  windows_.insert(windows_.begin(), std::move(window));
}

std::optional<SimulatedWindow> SimulatedDesktop::window(std::uint32_t windowID) const {
  std::lock_guard lock(mutex_);
  for (const auto& window : windows_) {
    if (window.windowID == windowID) return window;
  }
  return std::nullopt;
}

std::vector<SimulatedWindow>::iterator SimulatedDesktop::findWindow(std::uint32_t windowID) {
  return std::find_if(windows_.begin(), windows_.end(),
                      [&](const SimulatedWindow& window) { return window.windowID == windowID; });
}

void SimulatedDesktop::moveWindow(std::uint32_t windowID, DesktopPoint origin) {
  {
    std::lock_guard lock(mutex_);
    auto found = findWindow(windowID);
    if (found == windows_.end()) return;
    found->bounds.x = origin.x;
    found->bounds.y = origin.y;
  }
  notifyGeometry(windowID, kWindowMovedNotification);
  notifyWindowEvent({windowID, WindowEventKind::moved});
}

void SimulatedDesktop::resizeWindow(std::uint32_t windowID, double width, double height) {
  {
    std::lock_guard lock(mutex_);
    auto found = findWindow(windowID);
    if (found == windows_.end()) return;
    found->bounds.width = width;
    found->bounds.height = height;
  }
  notifyGeometry(windowID, kWindowResizedNotification);
  notifyWindowEvent({windowID, WindowEventKind::resized});
}

void SimulatedDesktop::setMinimized(std::uint32_t windowID, bool minimized) {
  {
    std::lock_guard lock(mutex_);
    auto found = findWindow(windowID);
    if (found == windows_.end() || found->minimized == minimized) return;
    found->minimized = minimized;
    found->onScreen = !minimized;
  }
  notifyWindowEvent({windowID, minimized ? WindowEventKind::minimized : WindowEventKind::deminimized});
}

void SimulatedDesktop::raiseWindow(std::uint32_t windowID) {
  std::lock_guard lock(mutex_);
  auto found = findWindow(windowID);
  if (found == windows_.end()) return;
  std::rotate(windows_.begin(), found, found + 1);
}

void SimulatedDesktop::closeWindow(std::uint32_t windowID) {
  {
    std::lock_guard lock(mutex_);
    auto found = findWindow(windowID);
    if (found == windows_.end()) return;
    windows_.erase(found);
    recordOverrides_.erase(windowID);
  }
  notifyWindowEvent({windowID, WindowEventKind::destroyed});
}

void SimulatedDesktop::setWindowOwner(std::uint32_t windowID, std::int32_t processID) {
  std::lock_guard lock(mutex_);
  auto found = findWindow(windowID);
  if (found != windows_.end()) found->ownerProcessID = processID;
}

void SimulatedDesktop::setWindowSpaces(std::uint32_t windowID, std::vector<std::uint64_t> spaces) {
  std::lock_guard lock(mutex_);
  auto found = findWindow(windowID);
  if (found != windows_.end()) found->spaces = std::move(spaces);
}

void SimulatedDesktop::setSpace(std::uint64_t spaceID, SimulatedSpace space) {
  std::lock_guard lock(mutex_);
  spaces_[spaceID] = space;
}

void SimulatedDesktop::terminateApplication(std::int32_t processID) {
  std::vector<std::uint32_t> closed;
  {
    std::lock_guard lock(mutex_);
    for (const auto& window : windows_) {
      if (window.ownerProcessID == processID) closed.push_back(window.windowID);
    }
    if (frontmost_ == processID) frontmost_.reset();
  }
  for (const auto windowID : closed) closeWindow(windowID);
  notifyWorkspace({std::string(workspace_notification::didTerminateApplication), processID});
}

void SimulatedDesktop::activateApplication(std::int32_t processID) {
  {
    std::lock_guard lock(mutex_);
    frontmost_ = processID;
  }
  notifyWorkspace({std::string(workspace_notification::didActivateApplication), processID});
}

void SimulatedDesktop::setFrontmostApplication(std::optional<std::int32_t> processID) {
  std::lock_guard lock(mutex_);
  frontmost_ = processID;
}

void SimulatedDesktop::postWorkspaceNotification(const WorkspaceNotification& notification) {
  notifyWorkspace(notification);
}

void SimulatedDesktop::setPointerLocation(DesktopPoint location) {
  std::lock_guard lock(mutex_);
  pointer_ = location;
}

void SimulatedDesktop::pointerEvent(PointerEventType type, DesktopPoint location, bool toThisApplication) {
  std::vector<PointerEventHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    pointer_ = location;
    for (const auto& [token, monitor] : pointerMonitors_) {
      if (monitor.local == toThisApplication && (monitor.mask & pointerEventMask(type)) != 0) {
        handlers.push_back(monitor.handler);
      }
    }
  }
  for (const auto& handler : handlers) handler(PointerEvent{type, location});
}

void SimulatedDesktop::setMainConnectionID(std::int32_t connection) {
  std::lock_guard lock(mutex_);
  mainConnection_ = connection;
}

void SimulatedDesktop::setWindowServerAvailability(std::expected<void, WindowServerOpenFailure> availability) {
  std::lock_guard lock(mutex_);
  availability_ = availability;
}

void SimulatedDesktop::deliverWindowServerNotification(std::uint32_t eventType, std::span<const std::byte> data) {
  std::vector<NotifyRegistration> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& registration : notifyRegistrations_) {
      if (registration.eventType == eventType) targets.push_back(registration);
    }
  }
  for (const auto& target : targets) {
    target.callback(eventType, data.data(), static_cast<std::ptrdiff_t>(data.size()), target.context);
  }
}

void SimulatedDesktop::notifyGeometry(std::uint32_t windowID, std::uint32_t eventType) {
  {
    std::lock_guard lock(mutex_);
    if (std::find(notificationWindows_.begin(), notificationWindows_.end(), windowID) == notificationWindows_.end()) {
      return;
    }
  }
  const std::uint32_t payload = windowID;
  deliverWindowServerNotification(eventType, std::as_bytes(std::span(&payload, 1)));
}

void SimulatedDesktop::notifyWorkspace(const WorkspaceNotification& notification) {
  std::vector<WorkspaceNotificationHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, observer] : workspaceObservers_) {
      if (observer.name == notification.name) handlers.push_back(observer.handler);
    }
  }
  for (const auto& handler : handlers) handler(notification);
}

void SimulatedDesktop::notifyWindowEvent(const WindowEvent& event) {
  std::vector<WindowEventHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, observer] : windowObservers_) {
      if (observer.windowID == event.windowID) handlers.push_back(observer.handler);
    }
    if (event.kind == WindowEventKind::destroyed) {
      std::erase_if(windowObservers_, [&](const auto& entry) { return entry.second.windowID == event.windowID; });
    }
  }
  for (const auto& handler : handlers) handler(event);
}

// --- faults, latency and counters ---

void SimulatedDesktop::failNextCalls(Operation operation, std::int64_t status, std::size_t count) {
  std::lock_guard lock(mutex_);
  auto& failures = scripts_[operation].failures;
  failures.insert(failures.end(), count, status);
}

void SimulatedDesktop::throwOnNextCall(Operation operation) {
  std::lock_guard lock(mutex_);
  scripts_[operation].throwNext = true;
}

void SimulatedDesktop::replaceNextWindowList(std::optional<WindowRecordList> answer) {
  std::lock_guard lock(mutex_);
  listReplacements_.push_back(std::move(answer));
}

void SimulatedDesktop::overrideWindowRecord(std::uint32_t windowID, RecordValue record) {
  std::lock_guard lock(mutex_);
  recordOverrides_.insert_or_assign(windowID, std::move(record));
}

void SimulatedDesktop::setCallLatency(Operation operation, std::chrono::nanoseconds latency) {
  if (clock_ == nullptr && latency.count() != 0) {
    foundation::contractViolation("SimulatedDesktop: a call latency needs the virtual clock");
  }
  std::lock_guard lock(mutex_);
  scripts_[operation].latency = latency;
}

std::size_t SimulatedDesktop::callCount(Operation operation) const {
  std::lock_guard lock(mutex_);
  const auto found = scripts_.find(operation);
  return found == scripts_.end() ? 0 : found->second.calls;
}

std::vector<std::uint32_t> SimulatedDesktop::notificationWindows() const {
  std::lock_guard lock(mutex_);
  return notificationWindows_;
}

std::size_t SimulatedDesktop::notificationRegistrationCount() const {
  std::lock_guard lock(mutex_);
  return notifyRegistrations_.size();
}

std::size_t SimulatedDesktop::workspaceObserverCount() const {
  std::lock_guard lock(mutex_);
  return workspaceObservers_.size();
}

std::size_t SimulatedDesktop::windowObserverCount() const {
  std::lock_guard lock(mutex_);
  return windowObservers_.size();
}

std::size_t SimulatedDesktop::pointerMonitorCount() const {
  std::lock_guard lock(mutex_);
  return pointerMonitors_.size();
}

std::optional<std::int64_t> SimulatedDesktop::enterCall(Operation operation) {
  std::chrono::nanoseconds latency{};
  std::optional<std::int64_t> failure;
  bool throwNow = false;
  {
    std::lock_guard lock(mutex_);
    auto& script = scripts_[operation];
    ++script.calls;
    latency = script.latency;
    throwNow = std::exchange(script.throwNext, false);
    if (!throwNow && !script.failures.empty()) {
      failure = script.failures.front();
      script.failures.pop_front();
    }
  }
  if (latency.count() != 0) clock_->advance(std::chrono::duration_cast<foundation::Clock::Duration>(latency));
  if (throwNow) throw std::runtime_error("simulated desktop: scripted exception");
  return failure;
}

std::optional<WindowRecordList> SimulatedDesktop::listCall(Operation operation,
                                                           const std::function<WindowRecordList()>& answer) {
  if (enterCall(operation)) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    if (!listReplacements_.empty()) {
      auto replacement = std::move(listReplacements_.front());
      listReplacements_.pop_front();
      return replacement;
    }
  }
  return answer();
}

RecordValue SimulatedDesktop::recordOf(const SimulatedWindow& window) const {
  if (const auto found = recordOverrides_.find(window.windowID); found != recordOverrides_.end()) {
    return found->second;
  }
  return RecordValue::dictionary({
      {std::string(window_record_key::windowNumber), RecordValue::integer(window.windowID)},
      {std::string(window_record_key::ownerPID), RecordValue::integer(window.ownerProcessID)},
      {std::string(window_record_key::bounds), boundsRecord(window.bounds)},
      {std::string(window_record_key::layer), RecordValue::integer(window.layer)},
      {std::string(window_record_key::isOnScreen), RecordValue::boolean(window.onScreen)},
      {std::string(window_record_key::alpha), RecordValue::real(window.alpha)},
  });
}

// --- DisplayScreens ---

std::vector<ScreenDescription> SimulatedDesktop::screens() {
  enterCall(Operation::screens);
  std::lock_guard lock(mutex_);
  return screens_;
}

std::uint32_t SimulatedDesktop::mainDisplayID() {
  enterCall(Operation::mainDisplayID);
  std::lock_guard lock(mutex_);
  return mainDisplayID_;
}

// --- WindowListQueries ---

std::optional<WindowRecordList> SimulatedDesktop::copyWindowRecords(std::uint32_t windowID) {
  return listCall(Operation::copyWindowRecord, [&] {
    std::lock_guard lock(mutex_);
    WindowRecordList records;
    if (const auto found = findWindow(windowID); found != windows_.end()) records.push_back(recordOf(*found));
    return records;
  });
}

std::optional<WindowRecordList> SimulatedDesktop::copyWindowRecords(std::span<const std::uint32_t> windowIDs) {
  return listCall(Operation::copyWindowRecords, [&] {
    std::lock_guard lock(mutex_);
    WindowRecordList records;
    for (const std::uint32_t windowID : windowIDs) {
      if (const auto found = findWindow(windowID); found != windows_.end()) records.push_back(recordOf(*found));
    }
    return records;
  });
}

std::optional<WindowRecordList> SimulatedDesktop::copyOnScreenWindowList() {
  return listCall(Operation::copyOnScreenWindowList, [&] {
    std::lock_guard lock(mutex_);
    WindowRecordList records;
    for (const auto& window : windows_) {
      if (window.onScreen && !window.desktopElement) records.push_back(recordOf(window));
    }
    return records;
  });
}

// --- WindowServerConnection ---

std::expected<void, WindowServerOpenFailure> SimulatedDesktop::open() {
  enterCall(Operation::open);
  std::lock_guard lock(mutex_);
  return availability_;
}

std::int32_t SimulatedDesktop::mainConnectionID() {
  if (const auto failure = enterCall(Operation::mainConnectionID)) return static_cast<std::int32_t>(*failure);
  std::lock_guard lock(mutex_);
  return mainConnection_;
}

std::int32_t SimulatedDesktop::registerNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                              std::uint32_t eventType, std::uintptr_t context) {
  if (const auto failure = enterCall(Operation::registerNotify)) return static_cast<std::int32_t>(*failure);
  std::lock_guard lock(mutex_);
  notifyRegistrations_.push_back({connection, callback, eventType, context});
  return 0;
}

std::int32_t SimulatedDesktop::removeNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                            std::uint32_t eventType, std::uintptr_t context) {
  if (const auto failure = enterCall(Operation::removeNotify)) return static_cast<std::int32_t>(*failure);
  std::lock_guard lock(mutex_);
  std::erase(notifyRegistrations_, NotifyRegistration{connection, callback, eventType, context});
  return 0;
}

std::int32_t SimulatedDesktop::requestNotificationsForWindows(std::int32_t, std::span<const std::uint32_t> windowIDs) {
  if (const auto failure = enterCall(Operation::requestNotificationsForWindows)) {
    return static_cast<std::int32_t>(*failure);
  }
  std::lock_guard lock(mutex_);
  notificationWindows_.assign(windowIDs.begin(), windowIDs.end());
  return 0;
}

WindowServerCallResult<DesktopRect> SimulatedDesktop::getWindowBounds(std::int32_t, std::uint32_t windowID) {
  if (const auto failure = enterCall(Operation::getWindowBounds)) {
    return std::unexpected(static_cast<std::int32_t>(*failure));
  }
  std::lock_guard lock(mutex_);
  const auto found = findWindow(windowID);
  if (found == windows_.end()) return std::unexpected(kSimulatedNoSuchWindowStatus);
  return found->bounds;
}

WindowServerCallResult<std::int32_t> SimulatedDesktop::getWindowOwner(std::int32_t, std::uint32_t windowID) {
  if (const auto failure = enterCall(Operation::getWindowOwner)) {
    return std::unexpected(static_cast<std::int32_t>(*failure));
  }
  std::lock_guard lock(mutex_);
  const auto found = findWindow(windowID);
  if (found == windows_.end()) return std::unexpected(kSimulatedNoSuchWindowStatus);
  // Every process has one connection here, numbered like the process.
  return found->ownerProcessID;
}

WindowServerCallResult<std::int32_t> SimulatedDesktop::connectionGetPID(std::int32_t connection) {
  if (const auto failure = enterCall(Operation::connectionGetPID)) {
    return std::unexpected(static_cast<std::int32_t>(*failure));
  }
  return connection;
}

GuardedResult<std::string> SimulatedDesktop::copyManagedDisplayForWindow(std::int32_t, std::uint32_t windowID) {
  if (const auto failure = enterCall(Operation::copyManagedDisplayForWindow)) {
    return GuardedResult<std::string>::failed(static_cast<GuardedCallStatus>(*failure));
  }
  std::lock_guard lock(mutex_);
  const auto found = findWindow(windowID);
  if (found == windows_.end()) return GuardedResult<std::string>::made(std::nullopt);
  return GuardedResult<std::string>::made(displayUUIDText(found->managedDisplayID.value_or(mainDisplayID_)));
}

std::uint32_t SimulatedDesktop::displayIDForDisplayUUID(std::string_view uuid) {
  if (enterCall(Operation::displayIDForDisplayUUID)) return 0;
  const auto displayID = displayIDInUUIDText(uuid);
  if (!displayID) return 0;
  std::lock_guard lock(mutex_);
  for (const auto& screen : screens_) {
    if (screen.screenNumber && screen.screenNumber->integerValue() == std::int64_t{*displayID}) return *displayID;
  }
  return 0;
}

// --- WindowSpaceOperations ---

GuardedResult<std::vector<std::uint64_t>> SimulatedDesktop::copySpaces(std::uint32_t windowID) {
  using Result = GuardedResult<std::vector<std::uint64_t>>;
  if (const auto failure = enterCall(Operation::copySpaces)) return Result::failed(static_cast<GuardedCallStatus>(*failure));
  std::lock_guard lock(mutex_);
  const auto found = findWindow(windowID);
  if (found == windows_.end()) return Result::made(std::vector<std::uint64_t>{});
  return Result::made(found->spaces);
}

GuardedResult<std::int32_t> SimulatedDesktop::spaceType(std::uint64_t spaceID) {
  if (const auto failure = enterCall(Operation::spaceType)) {
    return GuardedResult<std::int32_t>::failed(static_cast<GuardedCallStatus>(*failure));
  }
  std::lock_guard lock(mutex_);
  const auto found = spaces_.find(spaceID);
  if (found == spaces_.end()) return GuardedResult<std::int32_t>::made(std::nullopt);
  return GuardedResult<std::int32_t>::made(found->second.type);
}

GuardedResult<SpaceTransform> SimulatedDesktop::spaceTransform(std::uint64_t spaceID) {
  if (const auto failure = enterCall(Operation::spaceTransform)) {
    return GuardedResult<SpaceTransform>::failed(static_cast<GuardedCallStatus>(*failure));
  }
  std::lock_guard lock(mutex_);
  const auto found = spaces_.find(spaceID);
  if (found == spaces_.end()) return GuardedResult<SpaceTransform>::made(std::nullopt);
  return GuardedResult<SpaceTransform>::made(found->second.transform);
}

// --- WorkspaceEvents ---

std::optional<std::int32_t> SimulatedDesktop::frontmostApplicationProcessID() {
  enterCall(Operation::frontmostApplicationProcessID);
  std::lock_guard lock(mutex_);
  return frontmost_;
}

WorkspaceObserverToken SimulatedDesktop::addObserver(std::string_view name, WorkspaceNotificationHandler handler) {
  enterCall(Operation::addObserver);
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  workspaceObservers_.emplace(token, WorkspaceObserver{std::string(name), std::move(handler)});
  return token;
}

void SimulatedDesktop::removeObserver(WorkspaceObserverToken token) {
  std::lock_guard lock(mutex_);
  workspaceObservers_.erase(token);
}

// --- PointerMonitor ---

std::optional<PointerMonitorToken> SimulatedDesktop::addLocalMonitor(PointerEventMask mask, PointerEventHandler handler) {
  if (enterCall(Operation::addLocalMonitor)) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  pointerMonitors_.emplace(token, PointerMonitorEntry{true, mask, std::move(handler)});
  return token;
}

std::optional<PointerMonitorToken> SimulatedDesktop::addGlobalMonitor(PointerEventMask mask,
                                                                     PointerEventHandler handler) {
  if (enterCall(Operation::addGlobalMonitor)) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  pointerMonitors_.emplace(token, PointerMonitorEntry{false, mask, std::move(handler)});
  return token;
}

void SimulatedDesktop::removeMonitor(PointerMonitorToken token) {
  std::lock_guard lock(mutex_);
  pointerMonitors_.erase(token);
}

DesktopPoint SimulatedDesktop::mouseLocation() {
  enterCall(Operation::mouseLocation);
  std::lock_guard lock(mutex_);
  return pointer_;
}

// --- WindowEventMonitor ---

std::optional<WindowEventToken> SimulatedDesktop::observeWindow(std::uint32_t windowID, WindowEventHandler handler) {
  if (enterCall(Operation::observeWindow)) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (findWindow(windowID) == windows_.end()) return std::nullopt;
  const auto token = nextToken_++;
  windowObservers_.emplace(token, WindowObserver{windowID, std::move(handler)});
  return token;
}

void SimulatedDesktop::removeWindowObserver(WindowEventToken token) {
  std::lock_guard lock(mutex_);
  windowObservers_.erase(token);
}

// --- OwnWindows ---

std::optional<OwnWindowDescription> SimulatedDesktop::windowWithNumber(std::uint32_t windowID) {
  enterCall(Operation::windowWithNumber);
  std::lock_guard lock(mutex_);
  const auto found = findWindow(windowID);
  if (found == windows_.end()) return std::nullopt;
  return found->own;
}

}  // namespace platform
