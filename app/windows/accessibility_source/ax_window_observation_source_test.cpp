#include "app/windows/accessibility_source/ax_window_observation_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>
#include <string_view>

#include <boost/system/system_error.hpp>

#include "app/windows/accessibility_source/testing/accessibility_source_fixture.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace {

using AccessibilityCall = platform::SimulatedAccessibilityCall;
using platform::AccessibilityError;
using testing::geometryOf;
using testing::lifecycleOf;
using SourceTest = testing::AccessibilitySourceFixture;
using SourceWorld = testing::AccessibilitySourceWorld;
using EventNames = std::vector<std::string>;

AccessibilityObservationFailure accessibilityFailureOf(const WindowObservationSourceError& error) {
  return std::get<WindowObservationSourceError::accessibility>(error.value).failure;
}

// The geometry reads after the initial observations, which every stream begins with.
std::size_t geometryBatchCount(const testing::ObservationEventReader& reader) {
  return std::ranges::count_if(reader.events() | std::views::drop(1),
                               [](const WindowObservationEvent& event) { return geometryOf(event).has_value(); });
}

TEST_F(SourceTest, CoalescingIntervalMustBePositive) {
  for (const auto interval : {std::chrono::milliseconds(0), std::chrono::milliseconds(-1)}) {
    auto made = AXWindowObservationSource::make(dependencies(), interval);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(),
              AXWindowObservationConfigurationError(
                  AXWindowObservationConfigurationError::nonPositiveGeometryCoalescingInterval{interval}));
  }
}

TEST_F(SourceTest, ObservingStartsWithTheGeometryAloneInOneBatch) {
  const auto index = startReading();
  ASSERT_EQ(reader(index).names(), EventNames{"observed"});
  const auto& batch = std::get<WindowObservationEvent::observed>(reader(index).events()[0].value).batch;
  ASSERT_EQ(batch.observations().size(), 1u);
  const auto& observation = batch.observations()[0];
  const auto& geometry = std::get<WindowObservedFact::geometry>(observation.fact.value).value;
  EXPECT_EQ(geometry.frame, testing::globalRect(100, 280, 800, 600));
  EXPECT_EQ(geometry.displayID, 1u);
  EXPECT_EQ(observation.identity, kTarget);
  EXPECT_EQ(observation.evidence.primary().source, WindowEvidenceSource::accessibility);
  EXPECT_EQ(observation.evidence.primary().reliability, WindowEvidenceReliability::authoritative);
  EXPECT_TRUE(observation.evidence.supporting().empty());
  EXPECT_EQ(accessibility.notificationRegistrationCount(), 3u);
  EXPECT_EQ(desktop.workspaceObserverCount(), 5u);
  EXPECT_FALSE(reader(index).ended());
}

TEST(AXWindowObservationSourceStart, FailuresBeforeTheFirstBatchLeaveNothingRegistered) {
  using Failure = AccessibilityObservationFailure;
  constexpr auto kTarget = SourceWorld::kTarget;
  struct StartCase {
    const char* name;
    std::function<void(SourceWorld&)> arrange;
    Failure expected;
  };
  const StartCase cases[] = {
      {"no screens", [](SourceWorld& w) { w.desktop.setScreens({}); }, Failure::topology{DisplayTopologyError::noDisplays{}}},
      {"window not listed",
       [](SourceWorld& w) { w.accessibility.setAttribute(w.application, "AXWindows", platform::AccessibilityValue::elements({})); },
       Failure::targetElementMissing{kTarget}},
      {"window element gone", [](SourceWorld& w) { w.accessibility.destroyElement(w.window); },
       Failure::windowEnumerationIncomplete{kTarget, {AccessibilityFailureCode::Case::invalidUIElement}}},
      {"not trusted", [](SourceWorld& w) { w.accessibility.setTrusted(false); }, Failure::permissionDenied{}},
      {"sandboxed",
       [](SourceWorld& w) {
         w.accessibility.setSandboxProbe({platform::SandboxProbeStatus::made, 0, platform::AccessibilityValue::boolean(true)});
       },
       Failure::appSandboxEnabled{}},
      {"observer refused", [](SourceWorld& w) { w.accessibility.failNextCalls(AccessibilityCall::createObserver, AccessibilityError::failure); },
       Failure::observerCreationFailed{kTarget.processID, AccessibilityFailureCode::Case::failure}},
      {"notification refused",
       [](SourceWorld& w) { w.accessibility.failNextCalls(AccessibilityCall::addNotification, AccessibilityError::notificationUnsupported); },
       Failure::notificationRegistrationFailed{kTarget, AccessibilityNotificationKind::moved,
                                               AccessibilityFailureCode::Case::notificationUnsupported}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SourceWorld world;
    c.arrange(world);
    auto observed = world.observe();
    ASSERT_FALSE(observed);
    EXPECT_EQ(accessibilityFailureOf(observed.error()), c.expected);
    EXPECT_EQ(world.source->registrationCount(), 0u);
    EXPECT_EQ(world.accessibility.observerCount(), 0u);
    EXPECT_EQ(world.desktop.workspaceObserverCount(), 0u);
  }
}

TEST_F(SourceTest, MovesWithinOneIntervalGiveAnInteractionEachAndOneGeometryRead) {
  const auto index = startReading();
  const auto readsBefore = accessibility.attributeReadCount(window, "AXPosition");
  desktop.moveWindow(kTarget.windowID, {110, 200});
  io.poll();
  advance(std::chrono::milliseconds(10));
  desktop.moveWindow(kTarget.windowID, {120, 200});
  io.poll();
  advance(std::chrono::milliseconds(10));
  desktop.moveWindow(kTarget.windowID, {130, 200});
  io.poll();
  EXPECT_EQ(reader(index).names(), (EventNames{"observed", "geometryInteraction", "geometryInteraction", "geometryInteraction"}));
  for (const auto& interaction : reader(index).eventsOf<WindowObservationEvent::geometryInteraction>()) {
    EXPECT_EQ(interaction.kind, WindowGeometryInteractionKind::moved);
    EXPECT_EQ(interaction.identity, kTarget);
  }

  advance(std::chrono::milliseconds(29));  // 49 ms after the first move
  EXPECT_EQ(geometryBatchCount(reader(index)), 0u);
  advance(std::chrono::milliseconds(1));
  ASSERT_EQ(geometryBatchCount(reader(index)), 1u);
  EXPECT_EQ(geometryOf(reader(index).events().back())->frame, testing::globalRect(130, 280, 800, 600));
  EXPECT_EQ(accessibility.attributeReadCount(window, "AXPosition"), readsBefore + 1);

  // The next burst is coalesced on its own.
  desktop.resizeWindow(kTarget.windowID, 640, 480);
  io.poll();
  EXPECT_EQ(reader(index).eventsOf<WindowObservationEvent::geometryInteraction>().back().kind,
            WindowGeometryInteractionKind::resized);
  advance(kCoalescing);
  ASSERT_EQ(geometryBatchCount(reader(index)), 2u);
  EXPECT_EQ(geometryOf(reader(index).events().back())->frame, testing::globalRect(130, 400, 640, 480));
}

TEST_F(SourceTest, AMoveWhileTheCoalescedGeometryIsReadSchedulesAnotherRead) {
  const auto index = startReading();
  desktop.moveWindow(kTarget.windowID, {110, 200});
  io.poll();
  clock.advance(kCoalescing);  // the coalescing sleep is due; nothing has run yet
  desktop.moveWindow(kTarget.windowID, {120, 200});
  io.poll();  // the read starts, the second move arrives, then the read ends
  EXPECT_EQ(reader(index).names(), (EventNames{"observed", "geometryInteraction", "geometryInteraction", "observed"}));
  advance(kCoalescing);
  ASSERT_EQ(geometryBatchCount(reader(index)), 2u);
  EXPECT_EQ(geometryOf(reader(index).events().back())->frame, testing::globalRect(120, 280, 800, 600));
}

// Minimising and bringing back are the window manager's: the source neither reads the flag nor claims a
// lifecycle, so it never holds a reading of that state older or newer than the window-server source's.
TEST_F(SourceTest, MinimisingAndBringingBackGiveNoLifecycleOfTheSources) {
  const auto index = startReading();
  io.poll();
  const auto eventsBefore = reader(index).events().size();
  for (const bool minimized : {true, false, true}) desktop.setMinimized(kTarget.windowID, minimized);
  io.poll();
  advance(kCoalescing);
  EXPECT_EQ(reader(index).events().size(), eventsBefore);
  for (const auto& event : reader(index).events()) EXPECT_FALSE(lifecycleOf(event));
  EXPECT_EQ(accessibility.attributeReadCount(window, "AXMinimized"), 0u);
}

TEST_F(SourceTest, DestroyedWindowClosesTheStreamAndStopsItsRegistration) {
  const auto index = startReading();
  desktop.closeWindow(kTarget.windowID);
  io.poll();
  EXPECT_EQ(reader(index).names(), (EventNames{"observed", "targetClosed"}));
  EXPECT_EQ(reader(index).eventsOf<WindowObservationEvent::targetClosed>()[0].identity, kTarget);
  EXPECT_TRUE(reader(index).ended());
  EXPECT_EQ(source->registrationCount(), 0u);
  EXPECT_EQ(accessibility.observerCount(), 0u);
  EXPECT_EQ(desktop.workspaceObserverCount(), 0u);
}

TEST_F(SourceTest, LettingTheStreamGoRemovesAndStopsTheRegistration) {
  startReading();
  readers.clear();
  io.poll();
  EXPECT_EQ(source->registrationCount(), 0u);
  EXPECT_EQ(accessibility.observerCount(), 0u);
  EXPECT_EQ(desktop.workspaceObserverCount(), 0u);
}

TEST(AXWindowObservationSourceRecovery, EachDesktopNotificationRereadsGeometryAfterQuarterOneAndAQuarterAndThreeSeconds) {
  const std::string_view notifications[] = {
      platform::workspace_notification::didWake, platform::workspace_notification::screensDidWake,
      platform::workspace_notification::sessionDidBecomeActive,
      platform::workspace_notification::screenParametersDidChange, platform::workspace_notification::screenIsUnlocked};
  for (const auto name : notifications) {
    SCOPED_TRACE(std::string(name));
    SourceWorld world;
    const auto index = world.startReading();
    world.desktop.postWorkspaceNotification({std::string(name), std::nullopt});
    world.io.poll();
    const std::pair<std::chrono::milliseconds, std::size_t> expectations[] = {
        {std::chrono::milliseconds(249), 0}, {std::chrono::milliseconds(1), 1}, {std::chrono::milliseconds(999), 1}, {std::chrono::milliseconds(1), 2},
        {std::chrono::milliseconds(1999), 2}, {std::chrono::milliseconds(1), 3}, {std::chrono::milliseconds(10'000), 3}};
    for (const auto& [step, batches] : expectations) {
      world.advance(step);
      EXPECT_EQ(geometryBatchCount(world.reader(index)), batches);
    }
    EXPECT_FALSE(world.reader(index).ended());
  }
}

TEST_F(SourceTest, ASecondWakeRestartsTheRecoverySchedule) {
  const auto index = startReading();
  desktop.postWorkspaceNotification({std::string(platform::workspace_notification::didWake), std::nullopt});
  io.poll();
  advance(std::chrono::milliseconds(500));
  EXPECT_EQ(geometryBatchCount(reader(index)), 1u);
  desktop.postWorkspaceNotification({std::string(platform::workspace_notification::screenIsUnlocked), std::nullopt});
  io.poll();
  // The first schedule's pass at 1.25 s is gone; the new one reads at 0.75, 1.75 and 3.75 s.
  const std::pair<std::chrono::milliseconds, std::size_t> expectations[] = {
      {std::chrono::milliseconds(249), 1}, {std::chrono::milliseconds(1), 2}, {std::chrono::milliseconds(999), 2}, {std::chrono::milliseconds(1), 3},
      {std::chrono::milliseconds(1999), 3}, {std::chrono::milliseconds(1), 4}, {std::chrono::milliseconds(10'000), 4}};
  for (const auto& [step, batches] : expectations) {
    advance(step);
    EXPECT_EQ(geometryBatchCount(reader(index)), batches);
  }
}

TEST_F(SourceTest, RecoveryOverAnUnreadableWindowYieldsNothingAndLeavesTheStreamOpen) {
  const auto index = startReading();
  accessibility.failNextCalls(AccessibilityCall::windowNumber, AccessibilityError::cannotComplete, 3);
  desktop.postWorkspaceNotification({std::string(platform::workspace_notification::didWake), std::nullopt});
  io.poll();
  advance(std::chrono::seconds(4));
  EXPECT_EQ(reader(index).names(), EventNames{"observed"});
  EXPECT_FALSE(reader(index).ended());
  desktop.moveWindow(kTarget.windowID, {300, 300});
  io.poll();
  advance(kCoalescing);
  EXPECT_EQ(reader(index).names(), (EventNames{"observed", "geometryInteraction", "observed"}));
}

TEST_F(SourceTest, TwoObservationsOfOneWindowAreIndependent) {
  const auto first = startReading();
  const auto second = startReading();
  EXPECT_EQ(source->registrationCount(), 2u);
  EXPECT_EQ(source->registrationIDs(kTarget).size(), 2u);
  readers[first].reset();
  io.poll();
  EXPECT_EQ(source->registrationCount(), 1u);
  EXPECT_EQ(accessibility.observerCount(), 1u);
  desktop.moveWindow(kTarget.windowID, {300, 300});
  io.poll();
  advance(kCoalescing);
  EXPECT_EQ(reader(second).names(), (EventNames{"observed", "geometryInteraction", "observed"}));
}

TEST_F(SourceTest, AFailedGeometryReadEndsOnlyTheAffectedStream) {
  const WindowIdentity other{813, kTarget.processID};
  desktop.addWindow({.windowID = other.windowID, .ownerProcessID = other.processID, .bounds = {0, 0, 300, 200}});
  const auto otherElement = accessibility.addWindowElement(other.processID, other.windowID);
  accessibility.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({window, otherElement}));
  const auto target = startReading();
  const auto watched = startReading(other);

  // The target rebuilt its element: the one the registration holds answers no more.
  const auto oldElement = window;
  accessibility.changeIdentity(window);
  accessibility.postNotification(oldElement, "AXMoved");
  desktop.moveWindow(other.windowID, {10, 10});
  io.poll();
  advance(kCoalescing);

  EXPECT_EQ(reader(target).names(), (EventNames{"observed", "geometryInteraction", "sourceFailed"}));
  EXPECT_EQ(accessibilityFailureOf(reader(target).eventsOf<WindowObservationEvent::sourceFailed>()[0].error),
            AccessibilityObservationFailure(AccessibilityObservationFailure::elementIdentityRead{
                kTarget, AccessibilityElementIdentityField::processID, AccessibilityFailureCode::Case::invalidUIElement}));
  EXPECT_TRUE(reader(target).ended());
  EXPECT_EQ(reader(watched).names(), (EventNames{"observed", "geometryInteraction", "observed"}));
  EXPECT_FALSE(reader(watched).ended());
  EXPECT_EQ(source->registrationCount(), 1u);
  EXPECT_EQ(accessibility.observerCount(), 1u);
}

TEST_F(SourceTest, ATopologyThatCannotBeReadAtEmissionFailsTheStream) {
  const auto index = startReading();
  desktop.setScreens({});
  desktop.moveWindow(kTarget.windowID, {300, 300});
  io.poll();
  advance(kCoalescing);
  ASSERT_EQ(reader(index).names(), (EventNames{"observed", "geometryInteraction", "sourceFailed"}));
  EXPECT_EQ(accessibilityFailureOf(reader(index).eventsOf<WindowObservationEvent::sourceFailed>()[0].error),
            AccessibilityObservationFailure(AccessibilityObservationFailure::topology{DisplayTopologyError::noDisplays{}}));
  EXPECT_TRUE(reader(index).ended());
  EXPECT_EQ(desktop.workspaceObserverCount(), 0u);
}

// The test's virtual clock, whose sleeps can be made to fail as a broken timer would.
class SleepFailingClock final : public foundation::Clock {
 public:
  explicit SleepFailingClock(foundation::VirtualClock& inner) : inner_(inner) {}
  TimePoint now() const override { return inner_.now(); }
  foundation::ContinuousClock::time_point continuousNow() const override { return inner_.continuousNow(); }
  boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override {
    if (failSleeps) throw boost::system::system_error(make_error_code(boost::system::errc::io_error));
    co_await inner_.sleepUntil(deadline);
  }
  bool failSleeps = false;

 private:
  foundation::VirtualClock& inner_;
};

TEST_F(SourceTest, ACoalescingSleepThatFailsEndsTheStream) {
  SleepFailingClock failing(clock);
  auto dependencies = this->dependencies();
  auto made = AXWindowObservationSource::make(
      {dependencies.mainExecutor, failing, accessibility, desktop, topology, dependencies.lanes}, kCoalescing);
  ASSERT_TRUE(made);
  source = *made;
  const auto index = startReading();
  failing.failSleeps = true;
  desktop.moveWindow(kTarget.windowID, {300, 300});
  io.poll();
  ASSERT_EQ(reader(index).names(), (EventNames{"observed", "geometryInteraction", "sourceFailed"}));
  EXPECT_EQ(accessibilityFailureOf(reader(index).eventsOf<WindowObservationEvent::sourceFailed>()[0].error),
            AccessibilityObservationFailure(AccessibilityObservationFailure::geometryNotificationCoalescingClockFailure{kTarget}));
  EXPECT_TRUE(reader(index).ended());
  EXPECT_EQ(source->registrationCount(), 0u);
  EXPECT_EQ(accessibility.observerCount(), 0u);
}

TEST_F(SourceTest, TeardownFinishesEveryStreamAndStopsEveryRegistration) {
  const auto first = startReading();
  const auto second = startReading();
  desktop.moveWindow(kTarget.windowID, {300, 300});
  io.poll();
  source.reset();
  io.poll();
  advance(kCoalescing);
  EXPECT_TRUE(reader(first).ended());
  EXPECT_TRUE(reader(second).ended());
  EXPECT_EQ(geometryBatchCount(reader(first)), 0u);
  EXPECT_EQ(accessibility.observerCount(), 0u);
  EXPECT_EQ(desktop.workspaceObserverCount(), 0u);
}

}  // namespace
}  // namespace wayfern
