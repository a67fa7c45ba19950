#include "app/windows/accessibility_source/ax_window_observer_registration.hpp"

#include <gtest/gtest.h>

#include "app/windows/accessibility_source/testing/accessibility_source_fixture.hpp"

namespace wayfern {
namespace {

using RegistrationTest = testing::AccessibilitySourceFixture;
using RegistrationFailure = AccessibilityObservationFailure;

TEST(AXWindowObserverRegistrationNames, TheThreeNotificationsMapToTheirKindsAndNothingElseDoes) {
  struct NameCase {
    const char* name;
    AXRegistrationEvent expected;
  };
  const NameCase cases[] = {
      {"AXMoved", AccessibilityNotificationKind::moved},
      {"AXResized", AccessibilityNotificationKind::resized},
      {"AXUIElementDestroyed", AccessibilityNotificationKind::destroyed},
      // Minimising is the window manager's, not the element's: the registration does not ask for it.
      {"AXWindowMiniaturized",
       std::unexpected(RegistrationFailure(RegistrationFailure::unexpectedNotification{"AXWindowMiniaturized"}))},
      {"AXTitleChanged", std::unexpected(RegistrationFailure(RegistrationFailure::unexpectedNotification{"AXTitleChanged"}))},
      {"axmoved", std::unexpected(RegistrationFailure(RegistrationFailure::unexpectedNotification{"axmoved"}))},
  };
  for (const auto& c : cases) EXPECT_EQ(AXWindowObserverRegistration::notificationKind(c.name), c.expected) << c.name;
}

class ObserverRegistrationTest : public RegistrationTest {
 protected:
  std::shared_ptr<AXWindowObserverRegistration> makeRegistration() {
    return AXWindowObserverRegistration::make(foundation::Uuid::random(), kTarget, accessibility,
                                              testing::deferredAccessibilityCallLanes(io.get_executor())(),
                                              [this](AXRegistrationEvent event) { events.push_back(std::move(event)); });
  }
  template <typename T>
  T settle(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    io.poll();
    return result.get();
  }

  std::vector<AXRegistrationEvent> events;
};

TEST_F(ObserverRegistrationTest, StartsOnceUntilStoppedAndNotifiesOnlyWhileStarted) {
  auto registration = makeRegistration();
  ASSERT_TRUE(settle(registration->start(*topology->currentTopology())));
  EXPECT_EQ(settle(registration->start(*topology->currentTopology())).error(),
            WindowObservationSourceError(WindowObservationSourceError::accessibility{
                RegistrationFailure::observerAlreadyStarted{kTarget}}));
  desktop.moveWindow(kTarget.windowID, {0, 0});
  io.poll();
  EXPECT_EQ(events, std::vector<AXRegistrationEvent>{AccessibilityNotificationKind::moved});

  settle(registration->stop());
  EXPECT_EQ(accessibility.observerCount(), 0u);
  desktop.moveWindow(kTarget.windowID, {10, 10});
  io.poll();
  EXPECT_EQ(events.size(), 1u);

  ASSERT_TRUE(settle(registration->start(*topology->currentTopology())));
  EXPECT_EQ(accessibility.observerCount(), 1u);
}

TEST_F(ObserverRegistrationTest, ReadsOfARegistrationThatHoldsNoElementSaySo) {
  auto registration = makeRegistration();
  EXPECT_EQ(settle(registration->geometryObservation(*topology->currentTopology())).error(),
            WindowObservationSourceError(WindowObservationSourceError::accessibility{
                RegistrationFailure::observerNotStarted{kTarget}}));
  EXPECT_EQ(settle(registration->readRetainedMetadata(clock.continuousNow() + std::chrono::seconds(1), clock)),
            MacOSRetainedAXWindowMetadataResolution::failed(RetainedAXMetadataReason::retainedObservationNotStarted));
}

}  // namespace
}  // namespace wayfern
