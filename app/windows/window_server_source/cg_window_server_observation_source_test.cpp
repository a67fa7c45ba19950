// The window-server source over the simulated desktop on the virtual clock: start-up observations,
// polling of every window in one call per tick, native geometry nudges, and the ways a stream ends.
#include "app/windows/window_server_source/cg_window_server_observation_source.hpp"

#include <gtest/gtest.h>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/window_server_source/testing/window_server_source_fixture.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using SourceCall = platform::SimulatedDesktopOperation;
using SourceFailure = WindowServerObservationFailure;
using FactKind = WindowObservedFactKind;

class CGWindowServerObservationSourceTest : public testing::WindowServerSourceFixture {
 protected:
  ~CGWindowServerObservationSourceTest() override {
    readers.clear();
    source.reset();
    io.poll();
  }

  void makeSource(bool nativeNotifications = true, foundation::Clock* sourceClock = nullptr) {
    auto made = CGWindowServerObservationSource::make(
        io.get_executor(), sourceClock ? *sourceClock : clock,
        {topology, desktop, nativeNotifications ? desktop : nullptr}, 50ms);
    ASSERT_TRUE(made);
    source = std::move(*made);
  }

  std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError> observe(
      WindowIdentity identity) {
    auto observing = foundation::testing::futureOfAwaitable(io.get_executor(), source->observe(identity));
    io.poll();
    return observing.get();
  }

  // Observes and reads the stream from then on.
  testing::SourceEventReader& read(WindowIdentity identity) {
    auto stream = observe(identity);
    EXPECT_TRUE(stream);
    readers.push_back(std::make_unique<testing::SourceEventReader>(io.get_executor(), std::move(stream).value()));
    io.poll();
    return *readers.back();
  }

  std::shared_ptr<CGWindowServerObservationSource> source;
  std::vector<std::unique_ptr<testing::SourceEventReader>> readers;
};

TEST_F(CGWindowServerObservationSourceTest, TheIntervalMustBePositive) {
  EXPECT_EQ(CGWindowServerObservationSource::make(io.get_executor(), clock, {topology, desktop, desktop}, 0ns).error(),
            WindowServerObservationConfigurationError(WindowServerObservationConfigurationError::nonPositiveInterval{0ns}));
  EXPECT_TRUE(CGWindowServerObservationSource::make(io.get_executor(), clock, {topology, desktop, desktop}, 1ns));
}

TEST_F(CGWindowServerObservationSourceTest, TheStartUpObservationComesAtOnceWithEveryFact) {
  addWindow(kWindow);
  makeSource();
  auto& reader = read(kWindow);
  ASSERT_EQ(testing::eventsOf(reader).size(), 1u);
  EXPECT_EQ(testing::factKindsOf(testing::eventsOf(reader)[0]), (std::vector{FactKind::geometry, FactKind::lifecycle, FactKind::visibility}));
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[0])[0],
            WindowObservedFact(WindowObservedFact::geometry{testing::geometryAt(100, 280)}));

  // A window that does not exist is observed too: its facts are unavailable.
  auto& absent = read({999, 1});
  ASSERT_EQ(testing::eventsOf(absent).size(), 1u);
  for (const auto& fact : testing::factsOf(testing::eventsOf(absent)[0])) {
    EXPECT_TRUE(std::holds_alternative<WindowObservedFact::unavailable>(fact.value));
  }
}

TEST_F(CGWindowServerObservationSourceTest, PollsEveryWindowInOneCallPerTickAndReportsOnlyChanges) {
  addWindow(kWindow);
  addWindow(kOtherWindow, {0, 0, 400, 300});
  makeSource(false);
  auto& first = read(kWindow);
  auto& second = read(kOtherWindow);
  EXPECT_EQ(desktop->callCount(SourceCall::copyWindowRecords), 0u);

  desktop->moveWindow(kWindow.windowID, {300, 200});
  advance(49ms);
  EXPECT_EQ(testing::eventsOf(first).size(), 1u);
  advance(1ms);
  EXPECT_EQ(desktop->callCount(SourceCall::copyWindowRecords), 1u);
  ASSERT_EQ(testing::eventsOf(first).size(), 2u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(first)[1]),
            std::vector<WindowObservedFact>{WindowObservedFact::geometry{testing::geometryAt(300, 280)}});
  EXPECT_EQ(testing::eventsOf(second).size(), 1u);  // unchanged: nothing to report

  advance(100ms);
  EXPECT_EQ(desktop->callCount(SourceCall::copyWindowRecords), 3u);
  EXPECT_EQ(testing::eventsOf(first).size(), 2u);

  // Minimised and then closed: the facts change, the registration stays.
  desktop->setMinimized(kWindow.windowID, true);
  advance(50ms);
  ASSERT_EQ(testing::eventsOf(first).size(), 3u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(first)[2]),
            std::vector<WindowObservedFact>{WindowObservedFact::visibility{WindowVisibility::notOrderedOnScreen}});
  desktop->closeWindow(kWindow.windowID);
  advance(50ms);
  ASSERT_EQ(testing::eventsOf(first).size(), 4u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(first)[3]).size(), 3u);
  EXPECT_FALSE(first.ended());
  EXPECT_EQ(source->registrationCount(), 2u);
}

TEST_F(CGWindowServerObservationSourceTest, ANativeNotificationDeliversGeometryWithoutWaitingForTheTick) {
  addWindow(kWindow);
  makeSource();
  auto& reader = read(kWindow);
  EXPECT_EQ(desktop->notificationWindows(), std::vector<std::uint32_t>{kWindow.windowID});

  desktop->moveWindow(kWindow.windowID, {300, 200});
  io.poll();
  ASSERT_EQ(testing::eventsOf(reader).size(), 2u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[1]),
            std::vector<WindowObservedFact>{WindowObservedFact::geometry{testing::geometryAt(300, 280)}});
  // The poll that follows sees the same geometry and has nothing to add.
  advance(50ms);
  EXPECT_EQ(testing::eventsOf(reader).size(), 2u);
}

TEST_F(CGWindowServerObservationSourceTest, AnUnreadableNativeBoundsReadSwitchesTheNativePathOffForGood) {
  addWindow(kWindow);
  addWindow(kOtherWindow);
  makeSource();
  auto& reader = read(kWindow);
  desktop->failNextCalls(SourceCall::getWindowBounds, 3);
  desktop->moveWindow(kWindow.windowID, {300, 200});
  io.poll();
  EXPECT_FALSE(source->nativeNotificationsEnabled());
  EXPECT_EQ(desktop->notificationRegistrationCount(), 0u);
  EXPECT_EQ(testing::eventsOf(reader).size(), 1u);
  advance(50ms);  // the poll sees the move
  EXPECT_EQ(testing::eventsOf(reader).size(), 2u);

  read(kOtherWindow);
  EXPECT_TRUE(desktop->notificationWindows().empty());
}

TEST_F(CGWindowServerObservationSourceTest, AWindowThatChangesOwnerEndsItsStreamWithTheMismatch) {
  addWindow(kWindow);
  addWindow(kOtherWindow);
  makeSource(false);
  auto& reader = read(kWindow);
  auto& other = read(kOtherWindow);
  desktop->setWindowOwner(kWindow.windowID, 9);
  advance(50ms);
  ASSERT_TRUE(reader.ended());
  ASSERT_EQ(testing::eventsOf(reader).size(), 2u);
  EXPECT_EQ(std::get<WindowObservationEvent::sourceFailed>(testing::eventsOf(reader)[1].value).error,
            WindowObservationSourceError(WindowObservationSourceError::windowServer{
                SourceFailure::identityMismatch{kWindow, {kWindow.windowID, 9}}}));
  EXPECT_FALSE(other.ended());
  EXPECT_EQ(source->registrationCount(), 1u);
}

TEST_F(CGWindowServerObservationSourceTest, ANativeOwnerChangeEndsTheStreamToo) {
  addWindow(kWindow);
  makeSource();
  auto& reader = read(kWindow);
  desktop->setWindowOwner(kWindow.windowID, 9);
  desktop->moveWindow(kWindow.windowID, {300, 200});
  io.poll();
  ASSERT_TRUE(reader.ended());
  EXPECT_EQ(std::get<WindowObservationEvent::sourceFailed>(testing::eventsOf(reader).back().value).error,
            WindowObservationSourceError(WindowObservationSourceError::windowServer{SourceFailure::nativeObservation{
                NativeWindowObservationFailure::ownerMismatch{kWindow.windowID, kWindow.processID, 9}}}));
}

TEST_F(CGWindowServerObservationSourceTest, StartUpFailuresFailTheCallAndLeaveNoRegistration) {
  addWindow(kWindow);
  makeSource();
  desktop->replaceNextWindowList(std::nullopt);
  EXPECT_EQ(observe(kWindow).error(),
            WindowObservationSourceError(WindowObservationSourceError::windowServer{SourceFailure::queryUnavailable{kWindow}}));
  desktop->setScreens({});
  EXPECT_EQ(observe(kWindow).error(), WindowObservationSourceError(WindowObservationSourceError::windowServer{
                                          SourceFailure::topology{DisplayTopologyError::noDisplays{}}}));
  EXPECT_EQ(source->registrationCount(), 0u);
  EXPECT_FALSE(source->isPolling());
  EXPECT_EQ(desktop->notificationRegistrationCount(), 0u);
}

TEST_F(CGWindowServerObservationSourceTest, LettingTheLastStreamGoStopsPollingAndALaterObserveStartsItAgain) {
  addWindow(kWindow);
  makeSource();
  auto& reader = read(kWindow);
  EXPECT_TRUE(source->isPolling());
  reader.release();
  io.poll();
  EXPECT_EQ(source->registrationCount(), 0u);
  EXPECT_FALSE(source->isPolling());
  EXPECT_EQ(desktop->notificationRegistrationCount(), 0u);
  advance(200ms);
  EXPECT_EQ(desktop->callCount(SourceCall::copyWindowRecords), 0u);

  read(kWindow);
  EXPECT_TRUE(source->isPolling());
  advance(50ms);
  EXPECT_EQ(desktop->callCount(SourceCall::copyWindowRecords), 1u);
}

TEST_F(CGWindowServerObservationSourceTest, AFailingClockEndsEveryStream) {
  addWindow(kWindow);
  addWindow(kOtherWindow);
  testing::FailingSleepClock failing(clock);
  makeSource(true, &failing);
  auto& first = read(kWindow);
  auto& second = read(kOtherWindow);
  failing.failSleeps();
  advance(50ms);
  for (auto* reader : {&first, &second}) {
    ASSERT_TRUE(reader->ended());
    EXPECT_EQ(std::get<WindowObservationEvent::sourceFailed>(testing::eventsOf(*reader).back().value).error,
              WindowObservationSourceError(WindowObservationSourceError::windowServer{SourceFailure::clockFailure{}}));
  }
  EXPECT_FALSE(source->isPolling());
}

TEST_F(CGWindowServerObservationSourceTest, TheSourceGoingAwayEndsEveryStream) {
  addWindow(kWindow);
  makeSource();
  auto& reader = read(kWindow);
  source.reset();
  io.poll();
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(desktop->notificationRegistrationCount(), 0u);
  // Letting the stream go afterwards does nothing.
  reader.release();
  io.poll();
}

}  // namespace
}  // namespace wayfern
