#include "platform/desktop/simulated/simulated_desktop.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace platform {
namespace {

using Operation = SimulatedDesktopOperation;

void addTwoWindows(SimulatedDesktop& desktop) {
  desktop.addWindow({.windowID = 10, .ownerProcessID = 100, .bounds = {0, 0, 400, 300}});
  desktop.addWindow({.windowID = 20, .ownerProcessID = 200, .bounds = {50, 60, 640, 480}, .layer = 3, .alpha = 0.5});
}

std::vector<std::int64_t> windowNumbers(const WindowRecordList& records) {
  std::vector<std::int64_t> numbers;
  for (const auto& record : records) numbers.push_back(record.find(window_record_key::windowNumber)->integerValue().value());
  return numbers;
}

// The geometry notifications one test receives, as (event type, window number) pairs.
struct ReceivedNotifications {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> received;
  std::vector<std::ptrdiff_t> rejectedLengths;

  static void callback(std::uint32_t eventType, const void* data, std::ptrdiff_t length, std::uintptr_t context) {
    auto* self = reinterpret_cast<ReceivedNotifications*>(context);
    if (length != 4) {
      self->rejectedLengths.push_back(length);
      return;
    }
    std::uint32_t windowID = 0;
    std::memcpy(&windowID, data, 4);
    self->received.emplace_back(eventType, windowID);
  }
};

TEST(SimulatedDesktop, RecordsFollowTheWorld) {
  SimulatedDesktop desktop;
  addTwoWindows(desktop);
  const auto record = desktop.copyWindowRecords(20)->at(0);
  EXPECT_EQ(record.find(window_record_key::ownerPID)->integerValue(), 200);
  EXPECT_EQ(rectFromBoundsRecord(*record.find(window_record_key::bounds)), (DesktopRect{50, 60, 640, 480}));
  EXPECT_EQ(*record.find(window_record_key::layer), RecordValue::integer(3));
  EXPECT_EQ(*record.find(window_record_key::isOnScreen), RecordValue::boolean(true));
  EXPECT_EQ(*record.find(window_record_key::alpha), RecordValue::real(0.5));

  desktop.moveWindow(20, {70, 80});
  desktop.resizeWindow(20, 100, 90);
  EXPECT_EQ(rectFromBoundsRecord(*desktop.copyWindowRecords(20)->at(0).find(window_record_key::bounds)),
            (DesktopRect{70, 80, 100, 90}));
  EXPECT_TRUE(desktop.copyWindowRecords(30)->empty());
  const std::uint32_t asked[] = {10, 30, 20};
  EXPECT_EQ(windowNumbers(*desktop.copyWindowRecords(asked)), (std::vector<std::int64_t>{10, 20}));
}

TEST(SimulatedDesktop, TheOnScreenListIsFrontToBackWithoutHiddenWindowsOrDesktopElements) {
  SimulatedDesktop desktop;
  addTwoWindows(desktop);
  desktop.addWindow({.windowID = 1, .ownerProcessID = 5, .bounds = {0, 0, 1920, 1080}, .desktopElement = true});
  desktop.addWindow({.windowID = 30, .ownerProcessID = 300, .bounds = {0, 0, 10, 10}});
  EXPECT_EQ(windowNumbers(*desktop.copyOnScreenWindowList()), (std::vector<std::int64_t>{30, 20, 10}));
  desktop.raiseWindow(10);
  desktop.setMinimized(30, true);
  EXPECT_EQ(windowNumbers(*desktop.copyOnScreenWindowList()), (std::vector<std::int64_t>{10, 20}));
  EXPECT_TRUE(desktop.window(30)->minimized);
  desktop.closeWindow(20);
  EXPECT_EQ(windowNumbers(*desktop.copyOnScreenWindowList()), (std::vector<std::int64_t>{10}));
}

TEST(SimulatedDesktop, GeometryNotificationsReachRegistrationsForRequestedWindowsOnly) {
  SimulatedDesktop desktop;
  addTwoWindows(desktop);
  ReceivedNotifications notifications;
  const auto context = reinterpret_cast<std::uintptr_t>(&notifications);
  ASSERT_EQ(desktop.registerNotify(1, &ReceivedNotifications::callback, kWindowMovedNotification, context), 0);
  ASSERT_EQ(desktop.registerNotify(1, &ReceivedNotifications::callback, kWindowResizedNotification, context), 0);
  const std::uint32_t interest[] = {20};
  ASSERT_EQ(desktop.requestNotificationsForWindows(1, interest), 0);

  desktop.moveWindow(10, {1, 1});
  desktop.moveWindow(20, {1, 1});
  desktop.resizeWindow(20, 10, 10);
  EXPECT_EQ(notifications.received, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                        {kWindowMovedNotification, 20}, {kWindowResizedNotification, 20}}));

  const std::byte eightBytes[8]{};
  desktop.deliverWindowServerNotification(kWindowMovedNotification, eightBytes);
  EXPECT_EQ(notifications.rejectedLengths, std::vector<std::ptrdiff_t>{8});

  ASSERT_EQ(desktop.removeNotify(1, &ReceivedNotifications::callback, kWindowMovedNotification, context), 0);
  desktop.moveWindow(20, {2, 2});
  EXPECT_EQ(notifications.received.size(), 2u);
  EXPECT_EQ(desktop.notificationRegistrationCount(), 1u);
}

TEST(SimulatedDesktop, WindowEventsFollowMovesMinimisingAndClosing) {
  SimulatedDesktop desktop;
  addTwoWindows(desktop);
  std::vector<WindowEvent> seen;
  ASSERT_TRUE(desktop.observeWindow(20, [&](const WindowEvent& event) { seen.push_back(event); }));
  EXPECT_FALSE(desktop.observeWindow(99, [](const WindowEvent&) {}));
  desktop.moveWindow(10, {1, 1});
  desktop.moveWindow(20, {1, 1});
  desktop.resizeWindow(20, 5, 5);
  desktop.setMinimized(20, true);
  desktop.setMinimized(20, true);
  desktop.setMinimized(20, false);
  desktop.terminateApplication(200);
  EXPECT_EQ(seen, (std::vector<WindowEvent>{{20, WindowEventKind::moved},
                                            {20, WindowEventKind::resized},
                                            {20, WindowEventKind::minimized},
                                            {20, WindowEventKind::deminimized},
                                            {20, WindowEventKind::destroyed}}));
  // A destroyed window's observers go with it.
  EXPECT_EQ(desktop.windowObserverCount(), 0u);
}

TEST(SimulatedDesktop, ApplicationsActivateAndTerminateThroughTheWorkspace) {
  SimulatedDesktop desktop;
  addTwoWindows(desktop);
  std::vector<WorkspaceNotification> seen;
  const auto record = [&](const WorkspaceNotification& notification) { seen.push_back(notification); };
  desktop.addObserver(workspace_notification::didActivateApplication, record);
  const auto terminations = desktop.addObserver(workspace_notification::didTerminateApplication, record);

  EXPECT_EQ(desktop.frontmostApplicationProcessID(), std::nullopt);
  desktop.activateApplication(200);
  EXPECT_EQ(desktop.frontmostApplicationProcessID(), 200);
  desktop.terminateApplication(200);
  EXPECT_EQ(desktop.frontmostApplicationProcessID(), std::nullopt);
  EXPECT_TRUE(desktop.copyWindowRecords(20)->empty());
  EXPECT_EQ(seen, (std::vector<WorkspaceNotification>{{"didActivateApplication", 200}, {"didTerminateApplication", 200}}));

  desktop.removeObserver(terminations);
  desktop.terminateApplication(100);
  desktop.postWorkspaceNotification({"didActivateApplication", std::nullopt});
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back().applicationProcessID, std::nullopt);
}

TEST(SimulatedDesktop, PointerEventsReachTheMonitorsOfTheirKindAndMask) {
  SimulatedDesktop desktop;
  std::vector<std::pair<char, PointerEvent>> seen;
  const PointerEventMask leftButton =
      pointerEventMask(PointerEventType::leftMouseDown) | pointerEventMask(PointerEventType::leftMouseUp);
  EXPECT_EQ(leftButton, 6u);
  const auto local = desktop.addLocalMonitor(leftButton, [&](const PointerEvent& event) { seen.emplace_back('l', event); });
  desktop.addGlobalMonitor(leftButton, [&](const PointerEvent& event) { seen.emplace_back('g', event); });
  ASSERT_TRUE(local);

  desktop.pointerEvent(PointerEventType::leftMouseDown, {5, 6});
  desktop.pointerEvent(PointerEventType::rightMouseDown, {7, 8});
  desktop.pointerEvent(PointerEventType::leftMouseUp, {9, 10}, true);
  desktop.removeMonitor(*local);
  desktop.pointerEvent(PointerEventType::leftMouseUp, {11, 12}, true);
  EXPECT_EQ(seen, (std::vector<std::pair<char, PointerEvent>>{{'g', {PointerEventType::leftMouseDown, {5, 6}}},
                                                              {'l', {PointerEventType::leftMouseUp, {9, 10}}}}));
  EXPECT_EQ(desktop.mouseLocation(), (DesktopPoint{11, 12}));

  desktop.failNextCalls(Operation::addGlobalMonitor, 1);
  EXPECT_FALSE(desktop.addGlobalMonitor(leftButton, [](const PointerEvent&) {}));
  EXPECT_EQ(desktop.pointerMonitorCount(), 1u);
}

TEST(SimulatedDesktop, ScriptedFailuresTakeEachCallsOwnForm) {
  SimulatedDesktop desktop;
  addTwoWindows(desktop);
  desktop.setWindowSpaces(10, {1, 2});
  desktop.failNextCalls(Operation::copyWindowRecords, 1);
  desktop.failNextCalls(Operation::getWindowBounds, -5);
  desktop.failNextCalls(Operation::copySpaces, statusWord(GuardedCallStatus::refused), 2);
  desktop.failNextCalls(Operation::registerNotify, 7);

  const std::uint32_t asked[] = {10};
  EXPECT_EQ(desktop.copyWindowRecords(asked), std::nullopt);
  EXPECT_EQ(desktop.getWindowBounds(1, 10), std::unexpected(-5));
  EXPECT_EQ(desktop.copySpaces(10).status, GuardedCallStatus::refused);
  EXPECT_EQ(desktop.copySpaces(10).status, GuardedCallStatus::refused);
  EXPECT_EQ(desktop.registerNotify(1, &ReceivedNotifications::callback, kWindowMovedNotification, 0), 7);
  // Each script is used up: the calls work again.
  EXPECT_EQ(desktop.copyWindowRecords(asked)->size(), 1u);
  EXPECT_EQ(desktop.getWindowBounds(1, 10), (DesktopRect{0, 0, 400, 300}));
  EXPECT_EQ(desktop.getWindowBounds(1, 99), std::unexpected(kSimulatedNoSuchWindowStatus));
  EXPECT_EQ(desktop.copySpaces(10), (GuardedResult<std::vector<std::uint64_t>>::made({{1, 2}})));
  EXPECT_EQ(desktop.callCount(Operation::copySpaces), 3u);
  EXPECT_EQ(desktop.notificationRegistrationCount(), 0u);
}

TEST(SimulatedDesktop, MalformedListsAndRecordsAreHandedOutAsScripted) {
  SimulatedDesktop desktop;
  addTwoWindows(desktop);
  desktop.replaceNextWindowList(WindowRecordList{RecordValue::text("not a record")});
  desktop.overrideWindowRecord(10, RecordValue::dictionary({{"windowNumber", RecordValue::boolean(true)}}));
  EXPECT_EQ(*desktop.copyOnScreenWindowList(), WindowRecordList{RecordValue::text("not a record")});
  EXPECT_EQ(*desktop.copyWindowRecords(10)->at(0).find(window_record_key::windowNumber), RecordValue::boolean(true));
  desktop.closeWindow(10);
  desktop.addWindow({.windowID = 10, .ownerProcessID = 100, .bounds = {0, 0, 1, 1}});
  EXPECT_EQ(desktop.copyWindowRecords(10)->at(0).find(window_record_key::windowNumber)->integerValue(), 10);
}

TEST(SimulatedDesktop, ACallWithALatencyTakesThatLongOnTheVirtualClock) {
  foundation::VirtualClock clock;
  SimulatedDesktop desktop(&clock);
  addTwoWindows(desktop);
  desktop.setCallLatency(Operation::copyOnScreenWindowList, std::chrono::milliseconds(30));
  const auto before = clock.now();
  desktop.copyOnScreenWindowList();
  desktop.copyWindowRecords(10);
  EXPECT_EQ(clock.now() - before, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace platform
