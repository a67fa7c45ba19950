#include "platform/desktop/simulated/simulated_desktop.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "foundation/contract/contract_violation.hpp"
#include "platform/desktop/display_uuid.hpp"

namespace platform {

using Operation = SimulatedDesktopOperation;

SimulatedDesktop::SimulatedDesktop(foundation::VirtualClock* clock)
    : clock_(clock),
      registrations_(std::make_shared<DesktopRegistrations>([](std::function<void()> work) { work(); })) {}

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
  registrations_->deliverGeometry(windowID, true, false);
  registrations_->postWindowEvent({windowID, WindowEventKind::moved});
}

void SimulatedDesktop::resizeWindow(std::uint32_t windowID, double width, double height) {
  {
    std::lock_guard lock(mutex_);
    auto found = findWindow(windowID);
    if (found == windows_.end()) return;
    found->bounds.width = width;
    found->bounds.height = height;
  }
  registrations_->deliverGeometry(windowID, false, true);
  registrations_->postWindowEvent({windowID, WindowEventKind::resized});
}

void SimulatedDesktop::setMinimized(std::uint32_t windowID, bool minimized) {
  {
    std::lock_guard lock(mutex_);
    auto found = findWindow(windowID);
    if (found == windows_.end() || found->minimized == minimized) return;
    found->minimized = minimized;
    found->onScreen = !minimized;
  }
  registrations_->postWindowEvent({windowID, minimized ? WindowEventKind::minimized : WindowEventKind::deminimized});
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
  registrations_->postWindowEvent({windowID, WindowEventKind::destroyed});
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
  registrations_->postWorkspace({std::string(workspace_notification::didTerminateApplication), processID});
}

void SimulatedDesktop::activateApplication(std::int32_t processID) {
  {
    std::lock_guard lock(mutex_);
    frontmost_ = processID;
  }
  registrations_->postWorkspace({std::string(workspace_notification::didActivateApplication), processID});
}

void SimulatedDesktop::setFrontmostApplication(std::optional<std::int32_t> processID) {
  std::lock_guard lock(mutex_);
  frontmost_ = processID;
}

void SimulatedDesktop::postWorkspaceNotification(const WorkspaceNotification& notification) {
  registrations_->postWorkspace(notification);
}

void SimulatedDesktop::setPointerLocation(DesktopPoint location) {
  std::lock_guard lock(mutex_);
  pointer_ = location;
}

void SimulatedDesktop::pointerEvent(PointerEventType type, DesktopPoint location, bool toThisApplication) {
  setPointerLocation(location);
  registrations_->postPointer(PointerEvent{type, location}, toThisApplication);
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
  registrations_->deliverNotification(eventType, data.data(), static_cast<std::ptrdiff_t>(data.size()));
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
  return registrations_->notificationWindows();
}

std::size_t SimulatedDesktop::notificationRegistrationCount() const {
  return registrations_->notificationRegistrationCount();
}

std::size_t SimulatedDesktop::workspaceObserverCount() const { return registrations_->workspaceObserverCount(); }
std::size_t SimulatedDesktop::windowObserverCount() const { return registrations_->windowObserverCount(); }
std::size_t SimulatedDesktop::pointerMonitorCount() const { return registrations_->pointerMonitorCount(); }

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

// --- WindowInventoryQueries ---

std::optional<RecordValue> SimulatedDesktop::copyWindowListDescriptions(bool withTitles) {
  if (enterCall(Operation::copyWindowListDescriptions)) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (!descriptionReplacements_.empty()) {
    auto replacement = std::move(descriptionReplacements_.front());
    descriptionReplacements_.pop_front();
    return replacement;
  }
  RecordValue::Array records;
  for (const auto& window : windows_) {
    if (window.desktopElement) continue;
    auto record = recordOf(window);
    if (withTitles && !recordOverrides_.contains(window.windowID)) {
      auto entries = *record.dictionaryValue();
      const auto add = [&entries](std::string_view key, const std::optional<std::string>& text) {
        if (text) entries.emplace_back(std::string(key), RecordValue::text(*text));
      };
      add(window_record_key::name, window.title);
      add(window_record_key::applicationID, window.applicationID);
      add(window_record_key::windowClass, window.windowClass);
      record = RecordValue::dictionary(std::move(entries));
    }
    records.push_back(std::move(record));
  }
  return RecordValue::array(std::move(records));
}

void SimulatedDesktop::replaceNextWindowListDescriptions(std::optional<RecordValue> answer) {
  std::lock_guard lock(mutex_);
  descriptionReplacements_.push_back(std::move(answer));
}

// --- ManagedSpaceWindowLists ---

void SimulatedDesktop::replaceNextManagedDisplaySpaces(RecordValue answer) {
  std::lock_guard lock(mutex_);
  managedSpacesReplacements_.push_back(std::move(answer));
}

void SimulatedDesktop::replaceNextSpaceWindowList(RecordValue answer) {
  std::lock_guard lock(mutex_);
  spaceWindowListReplacements_.push_back(std::move(answer));
}

std::vector<std::uint64_t> SimulatedDesktop::lastSpaceWindowListSpaces() const {
  std::lock_guard lock(mutex_);
  return lastSpaceWindowListSpaces_;
}

std::expected<void, WindowServerOpenFailure> SimulatedDesktop::openSpaceWindowLists() {
  enterCall(Operation::openSpaceWindowLists);
  std::lock_guard lock(mutex_);
  return availability_;
}

std::uint32_t SimulatedDesktop::spaceListConnectionID() {
  if (const auto failure = enterCall(Operation::spaceListConnectionID)) return static_cast<std::uint32_t>(*failure);
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(mainConnection_);
}

GuardedResult<RecordValue> SimulatedDesktop::copyManagedDisplaySpaces(std::uint32_t connection) {
  using Result = GuardedResult<RecordValue>;
  if (const auto failure = enterCall(Operation::copyManagedDisplaySpaces)) {
    return Result::failed(static_cast<GuardedCallStatus>(*failure));
  }
  std::lock_guard lock(mutex_);
  if (connection != static_cast<std::uint32_t>(mainConnection_)) return Result::failed(GuardedCallStatus::refused);
  if (!managedSpacesReplacements_.empty()) {
    auto replacement = std::move(managedSpacesReplacements_.front());
    managedSpacesReplacements_.pop_front();
    return Result::made(std::move(replacement));
  }
  std::set<std::uint64_t> spaceIDs;
  for (const auto& [spaceID, space] : spaces_) spaceIDs.insert(spaceID);
  if (spaceIDs.empty()) {
    for (const auto& window : windows_) spaceIDs.insert(window.spaces.begin(), window.spaces.end());
  }
  RecordValue::Array spaces;
  for (const auto spaceID : spaceIDs) {
    spaces.push_back(RecordValue::dictionary({{"id64", RecordValue::integer(static_cast<std::int64_t>(spaceID))}}));
  }
  return Result::made(RecordValue::array({RecordValue::dictionary({{"Spaces", RecordValue::array(std::move(spaces))}})}));
}

GuardedResult<RecordValue> SimulatedDesktop::copyWindowsWithOptionsAndTags(std::uint32_t connection,
                                                                           std::uint32_t owner,
                                                                           std::span<const std::uint64_t> spaces,
                                                                           std::uint32_t, std::uint64_t,
                                                                           std::uint64_t) {
  using Result = GuardedResult<RecordValue>;
  if (const auto failure = enterCall(Operation::copyWindowsWithOptionsAndTags)) {
    return Result::failed(static_cast<GuardedCallStatus>(*failure));
  }
  std::lock_guard lock(mutex_);
  lastSpaceWindowListSpaces_.assign(spaces.begin(), spaces.end());
  if (connection != static_cast<std::uint32_t>(mainConnection_)) return Result::failed(GuardedCallStatus::refused);
  if (!spaceWindowListReplacements_.empty()) {
    auto replacement = std::move(spaceWindowListReplacements_.front());
    spaceWindowListReplacements_.pop_front();
    return Result::made(std::move(replacement));
  }
  RecordValue::Array windows;
  for (const auto& window : windows_) {
    if (window.desktopElement) continue;
    if (owner != 0 && window.ownerProcessID != static_cast<std::int32_t>(owner)) continue;
    const bool onAsked = std::ranges::any_of(
        window.spaces, [&](std::uint64_t space) { return std::ranges::find(spaces, space) != spaces.end(); });
    if (onAsked) windows.push_back(RecordValue::integer(window.windowID));
  }
  return Result::made(RecordValue::array(std::move(windows)));
}

GuardedResult<std::vector<std::uint32_t>> SimulatedDesktop::copyAssociatedWindows(std::uint32_t windowID) {
  using Result = GuardedResult<std::vector<std::uint32_t>>;
  if (const auto failure = enterCall(Operation::copyAssociatedWindows)) {
    return Result::failed(static_cast<GuardedCallStatus>(*failure));
  }
  std::lock_guard lock(mutex_);
  if (findWindow(windowID) == windows_.end()) return Result::made(std::nullopt);
  std::map<std::uint32_t, std::uint32_t> transientFor;
  for (const auto& window : windows_) {
    if (window.transientFor) transientFor.emplace(window.windowID, *window.transientFor);
  }
  return Result::made(associatedWindowsOf(windowID, transientFor));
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
  registrations_->addNotify(connection, callback, eventType, context);
  return 0;
}

std::int32_t SimulatedDesktop::removeNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                            std::uint32_t eventType, std::uintptr_t context) {
  if (const auto failure = enterCall(Operation::removeNotify)) return static_cast<std::int32_t>(*failure);
  registrations_->removeNotify(connection, callback, eventType, context);
  return 0;
}

std::int32_t SimulatedDesktop::requestNotificationsForWindows(std::int32_t, std::span<const std::uint32_t> windowIDs) {
  if (const auto failure = enterCall(Operation::requestNotificationsForWindows)) {
    return static_cast<std::int32_t>(*failure);
  }
  registrations_->setNotificationWindows(windowIDs);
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

std::expected<WindowManagerFrame, WindowManagerFrameError> SimulatedDesktop::frameOfWindow(std::uint32_t windowID) {
  std::lock_guard lock(mutex_);
  if (findWindow(windowID) == windows_.end()) return std::unexpected(WindowManagerFrameError::windowMissing);
  return WindowManagerFrame{};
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

std::optional<std::uint32_t> SimulatedDesktop::activeWindow() {
  if (enterCall(Operation::activeWindow)) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (activeWindow_ && findWindow(*activeWindow_) == windows_.end()) activeWindow_.reset();
  return activeWindow_;
}

std::int32_t SimulatedDesktop::activateWindow(std::uint32_t windowID) {
  if (const auto failure = enterCall(Operation::activateWindow)) return static_cast<std::int32_t>(*failure);
  std::int32_t owner = 0;
  {
    std::lock_guard lock(mutex_);
    const auto found = findWindow(windowID);
    if (found == windows_.end()) return kSimulatedNoSuchWindowStatus;
    owner = found->ownerProcessID;
    std::rotate(windows_.begin(), found, found + 1);
    activeWindow_ = windowID;
  }
  activateApplication(owner);
  return 0;
}

std::optional<std::int32_t> SimulatedDesktop::frontmostApplicationProcessID() {
  enterCall(Operation::frontmostApplicationProcessID);
  std::lock_guard lock(mutex_);
  return frontmost_;
}

WorkspaceObserverToken SimulatedDesktop::addObserver(std::string_view name, WorkspaceNotificationHandler handler) {
  enterCall(Operation::addObserver);
  return registrations_->addWorkspaceObserver(name, std::move(handler));
}

void SimulatedDesktop::removeObserver(WorkspaceObserverToken token) { registrations_->removeWorkspaceObserver(token); }

// --- PointerMonitor ---

std::optional<PointerMonitorToken> SimulatedDesktop::addLocalMonitor(PointerEventMask mask, PointerEventHandler handler) {
  if (enterCall(Operation::addLocalMonitor)) return std::nullopt;
  return registrations_->addPointerMonitor(true, mask, std::move(handler));
}

std::optional<PointerMonitorToken> SimulatedDesktop::addGlobalMonitor(PointerEventMask mask,
                                                                     PointerEventHandler handler) {
  if (enterCall(Operation::addGlobalMonitor)) return std::nullopt;
  return registrations_->addPointerMonitor(false, mask, std::move(handler));
}

void SimulatedDesktop::removeMonitor(PointerMonitorToken token) { registrations_->removePointerMonitor(token); }

DesktopPoint SimulatedDesktop::mouseLocation() {
  enterCall(Operation::mouseLocation);
  std::lock_guard lock(mutex_);
  return pointer_;
}

// --- WindowEventMonitor ---

std::optional<WindowEventToken> SimulatedDesktop::observeWindow(std::uint32_t windowID, WindowEventHandler handler) {
  if (enterCall(Operation::observeWindow)) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    if (findWindow(windowID) == windows_.end()) return std::nullopt;
  }
  return registrations_->addWindowObserver(windowID, std::move(handler));
}

void SimulatedDesktop::removeWindowObserver(WindowEventToken token) { registrations_->removeWindowObserver(token); }

// --- OwnWindows ---

std::optional<OwnWindowDescription> SimulatedDesktop::windowWithNumber(std::uint32_t windowID) {
  enterCall(Operation::windowWithNumber);
  std::lock_guard lock(mutex_);
  const auto found = findWindow(windowID);
  if (found == windows_.end()) return std::nullopt;
  return found->own;
}

}  // namespace platform
