// The geometry observer and its router over the simulated desktop: registrations, the window list it
// asks for, the routing of notifications by token, teardown and its failures.
#include "app/windows/window_server_source/sky_light_window_geometry_observer.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <array>
#include <cstring>

#include "foundation/concurrency/test_support.hpp"
#include "app/windows/window_server_source/testing/window_server_source_fixture.hpp"

namespace wayfern {
namespace {

using ObserverCall = platform::SimulatedDesktopOperation;
using ObserverFailure = NativeWindowObservationFailure;
using ObserverOperation = NativeWindowObservationOperation;

ObserverFailure failedOperation(ObserverOperation operation, std::int32_t code) {
  return ObserverFailure::operation{NativeWindowObservationOperationFailure{operation, code}};
}

class SkyLightWindowGeometryObserverTest : public ::testing::Test {
 protected:
  SkyLightWindowGeometryObserverTest() {
    for (const std::uint32_t windowID : {812u, 813u}) {
      desktop->addWindow(testing::simulatedWindow({windowID, 4410}, {10, 20, 300, 200}));
    }
  }

  std::shared_ptr<SkyLightWindowGeometryObserver> makeObserver() {
    auto observer = SkyLightWindowGeometryObserver::make(desktop, io.get_executor(),
                                                         [this](const ObserverFailure& failure) {
                                                           cleanupFailures.push_back(failure);
                                                         });
    EXPECT_TRUE(observer);
    return observer.value_or(nullptr);
  }
  SkyLightWindowGeometryObserver::Receiver receiverFor(std::uint32_t windowID) {
    return [this, windowID](const SkyLightWindowGeometryEvent& event) { received.emplace_back(windowID, event); };
  }
  void deliverRaw(std::uint32_t eventType, std::span<const std::byte> data) {
    desktop->deliverWindowServerNotification(eventType, data);
    io.poll();
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard keepPolling{io.get_executor()};
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
  std::vector<ObserverFailure> cleanupFailures;
  // (the interest's window, the event it received)
  std::vector<std::pair<std::uint32_t, SkyLightWindowGeometryEvent>> received;
};

TEST_F(SkyLightWindowGeometryObserverTest, OneRegistrationServesEveryInterestAndGoesWithTheLast) {
  auto observer = makeObserver();
  const auto first = observer->registerInterest(812, receiverFor(812));
  ASSERT_TRUE(first);
  EXPECT_EQ(desktop->callCount(ObserverCall::registerNotify), 2u);
  EXPECT_EQ(desktop->notificationWindows(), std::vector<std::uint32_t>{812});
  const auto again = observer->registerInterest(812, receiverFor(812));
  ASSERT_TRUE(again);
  EXPECT_EQ(desktop->notificationWindows(), std::vector<std::uint32_t>{812});
  const auto other = observer->registerInterest(813, receiverFor(813));
  EXPECT_EQ(desktop->notificationWindows(), (std::vector<std::uint32_t>{812, 813}));
  EXPECT_EQ(desktop->callCount(ObserverCall::registerNotify), 2u);

  ASSERT_TRUE(observer->removeInterest(*first));
  ASSERT_TRUE(observer->removeInterest(*again));
  EXPECT_TRUE(observer->isStarted());
  ASSERT_TRUE(observer->removeInterest(*other));
  EXPECT_FALSE(observer->isStarted());
  EXPECT_TRUE(desktop->notificationWindows().empty());
  EXPECT_EQ(desktop->notificationRegistrationCount(), 0u);

  // Starting again registers everything again.
  ASSERT_TRUE(observer->registerInterest(813, receiverFor(813)));
  EXPECT_EQ(desktop->callCount(ObserverCall::registerNotify), 4u);
  EXPECT_EQ(desktop->notificationRegistrationCount(), 2u);
}

TEST_F(SkyLightWindowGeometryObserverTest, NotificationsReachTheInterestsOfTheirWindowOnTheMainExecutor) {
  auto observer = makeObserver();
  ASSERT_TRUE(observer->registerInterest(812, receiverFor(812)));
  ASSERT_TRUE(observer->registerInterest(813, receiverFor(813)));

  desktop->moveWindow(812, {50, 60});
  EXPECT_TRUE(received.empty());  // delivered from the desktop's thread: it waits for the main executor
  io.poll();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].first, 812u);
  EXPECT_EQ(received[0].second, SkyLightWindowGeometryEvent(SkyLightWindowGeometryEvent::invalidated{812}));

  // A payload of another length goes to every interest as a failure.
  received.clear();
  const std::array<std::byte, 8> eightBytes{};
  deliverRaw(platform::kWindowMovedNotification, eightBytes);
  ASSERT_EQ(received.size(), 2u);
  for (const auto& [windowID, event] : received) {
    EXPECT_EQ(event, SkyLightWindowGeometryEvent(SkyLightWindowGeometryEvent::failed{
                         ObserverFailure::invalidNotification{platform::kWindowMovedNotification, 8}}));
  }
}

TEST_F(SkyLightWindowGeometryObserverTest, ANotificationForAnObserverThatWentIsDropped) {
  auto observer = makeObserver();
  ASSERT_TRUE(observer->registerInterest(812, receiverFor(812)));
  desktop->moveWindow(812, {50, 60});  // queued for the main executor
  observer.reset();
  io.poll();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(desktop->notificationRegistrationCount(), 0u);
  std::uint32_t windowID = 812;
  std::array<std::byte, 4> payload;
  std::memcpy(payload.data(), &windowID, 4);
  deliverRaw(platform::kWindowMovedNotification, payload);
  EXPECT_TRUE(received.empty());
}

TEST_F(SkyLightWindowGeometryObserverTest, FailuresOfSetUpAndTeardownAreTyped) {
  // The second event type cannot be registered: the first is removed again.
  {
    auto observer = makeObserver();
    desktop->failNextCalls(ObserverCall::mainConnectionID, 0);
    desktop->setMainConnectionID(0);
    EXPECT_EQ(observer->registerInterest(812, receiverFor(812)).error(), failedOperation(ObserverOperation::readConnection, 0));
    desktop->setMainConnectionID(1);
  }
  {
    auto observer = makeObserver();
    desktop->failNextCalls(ObserverCall::registerNotify, 0);  // the first succeeds
    desktop->failNextCalls(ObserverCall::registerNotify, 9);
    EXPECT_EQ(observer->registerInterest(812, receiverFor(812)).error(),
              failedOperation(ObserverOperation::registerNotification, 9));
    EXPECT_EQ(desktop->notificationRegistrationCount(), 0u);
    EXPECT_FALSE(observer->isStarted());
  }
  {
    // The window list cannot be pushed, and the teardown that follows fails too.
    auto observer = makeObserver();
    desktop->failNextCalls(ObserverCall::requestNotificationsForWindows, 5, 2);
    const auto failed = observer->registerInterest(812, receiverFor(812));
    ASSERT_FALSE(failed);
    const auto* both = std::get_if<ObserverFailure::setupAndCleanup>(&failed.error().value);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->primary.get(), failedOperation(ObserverOperation::updateWindowInterests, 5));
    EXPECT_EQ(both->cleanup.get(),
              ObserverFailure(ObserverFailure::cleanup{{{ObserverOperation::updateWindowInterests, 5}}}));
    // A failed teardown is for good.
    EXPECT_EQ(observer->registerInterest(812, receiverFor(812)).error(), both->cleanup.get());
  }
  {
    // A second observer of the process cannot have the router.
    auto first = makeObserver();
    auto second = makeObserver();
    ASSERT_TRUE(first->registerInterest(812, receiverFor(812)));
    EXPECT_EQ(second->registerInterest(813, receiverFor(813)).error(),
              ObserverFailure(ObserverFailure::interestSetAlreadyOwned{}));
  }
  {
    // A teardown failure at release goes to the cleanup-failure handler.
    auto observer = makeObserver();
    ASSERT_TRUE(observer->registerInterest(812, receiverFor(812)));
    desktop->failNextCalls(ObserverCall::removeNotify, 4);
    observer.reset();
    ASSERT_EQ(cleanupFailures.size(), 1u);
    EXPECT_EQ(cleanupFailures[0], ObserverFailure(ObserverFailure::cleanup{{{ObserverOperation::removeNotification, 4}}}));
  }
}

TEST_F(SkyLightWindowGeometryObserverTest, NativeGeometryReadsCheckTheOwner) {
  auto observer = makeObserver();
  ASSERT_TRUE(observer->registerInterest(812, receiverFor(812)));
  EXPECT_EQ(*observer->readGeometry(812, 4410), (GeometryRect{10, 20, 300, 200}));
  EXPECT_EQ(observer->readGeometry(812, 9).error(), ObserverFailure(ObserverFailure::ownerMismatch{812, 9, 4410}));
  desktop->failNextCalls(ObserverCall::getWindowBounds, 3);
  EXPECT_EQ(observer->readGeometry(812, 4410).error(), failedOperation(ObserverOperation::readBounds, 3));
  desktop->failNextCalls(ObserverCall::getWindowOwner, 3);
  EXPECT_EQ(observer->readGeometry(812, 4410).error(), failedOperation(ObserverOperation::readWindowOwner, 3));
  desktop->failNextCalls(ObserverCall::connectionGetPID, 3);
  EXPECT_EQ(observer->readGeometry(812, 4410).error(), failedOperation(ObserverOperation::readOwnerProcess, 3));
}

TEST(SkyLightWindowNotificationRouterTest, RefusesASecondHandlerAndTheLastToken) {
  boost::asio::io_context io;
  // A router of the test's own: the process-wide one may be held by another test's observer.
  SkyLightWindowNotificationRouter router;
  const auto first = router.registerHandler(io.get_executor(), [](const SkyLightWindowGeometryEvent&) {});
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 1u);
  EXPECT_EQ(router.registerHandler(io.get_executor(), [](const SkyLightWindowGeometryEvent&) {}).error(),
            ObserverFailure(ObserverFailure::interestSetAlreadyOwned{}));
  router.unregister(*first);
  const auto second = router.registerHandler(io.get_executor(), [](const SkyLightWindowGeometryEvent&) {});
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, 2u);

  SkyLightWindowNotificationRouter exhausted(std::numeric_limits<std::uintptr_t>::max());
  EXPECT_EQ(exhausted.registerHandler(io.get_executor(), [](const SkyLightWindowGeometryEvent&) {}).error(),
            ObserverFailure(ObserverFailure::registrationTokenExhausted{}));
}

TEST(SkyLightWindowObservationAPITest, IsUnavailableWhenTheFacilityCannotBeOpened) {
  auto desktop = std::make_shared<platform::SimulatedDesktop>();
  desktop->setWindowServerAvailability(std::unexpected(platform::WindowServerOpenFailure::symbolUnavailable));
  EXPECT_EQ(SkyLightWindowObservationAPI::load(desktop).error(), ObserverFailure(ObserverFailure::apiUnavailable{}));
  EXPECT_EQ(SkyLightWindowObservationAPI::load(nullptr).error(), ObserverFailure(ObserverFailure::apiUnavailable{}));
}

}  // namespace
}  // namespace wayfern
