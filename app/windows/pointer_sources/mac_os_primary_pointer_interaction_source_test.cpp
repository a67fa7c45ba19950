#include "app/windows/pointer_sources/mac_os_primary_pointer_interaction_source.hpp"

#include <gtest/gtest.h>


#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"
#include "app/windows/workspace_sources/testing/simulated_desktop_source_fixture.hpp"

namespace wayfern {
namespace {

using Phase = PrimaryPointerInteractionPhase;
using PointerReader = testing::ObservationStreamReader<PrimaryPointerInteractionEvent>;
using platform::PointerEventType;
using platform::SimulatedDesktopOperation;

class PointerSourceTest : public testing::SimulatedDesktopSourceFixture {
 protected:
  void TearDown() override {
    readers.clear();
    source.reset();
    io.poll();
  }

  PointerReader& read(ObservationStream<PrimaryPointerInteractionEvent> stream) {
    readers.push_back(std::make_unique<PointerReader>(io.get_executor(), std::move(stream), &clock));
    io.poll();
    return *readers.back();
  }

  PointerReader& open() {
    auto stream = source->observeInteractions();
    EXPECT_TRUE(stream.has_value());
    return read(std::move(*stream));
  }

  void press(PointerEventType type, platform::DesktopPoint at, bool toThisApplication = false) {
    desktop->pointerEvent(type, at, toThisApplication);
    io.poll();
  }

  static std::vector<std::pair<Phase, GeometryPoint>> interactions(const PointerReader& reader) {
    std::vector<std::pair<Phase, GeometryPoint>> found;
    for (const auto& arrival : reader.arrivals()) found.emplace_back(arrival.event.phase, arrival.event.location.rawValue);
    return found;
  }

  std::shared_ptr<MacOSPrimaryPointerInteractionSource> source =
      MacOSPrimaryPointerInteractionSource::make(io.get_executor(), desktop);
  std::vector<std::unique_ptr<PointerReader>> readers;
};

TEST_F(PointerSourceTest, PrimaryButtonPressesAndReleasesAnywhereReachEveryStream) {
  auto& first = open();
  auto& second = open();
  press(PointerEventType::leftMouseDown, {10, 20});
  press(PointerEventType::leftMouseUp, {11, 21}, true);
  press(PointerEventType::rightMouseDown, {12, 22});
  press(PointerEventType::rightMouseUp, {12, 22}, true);
  const std::vector<std::pair<Phase, GeometryPoint>> expected = {{Phase::began, {10, 20}}, {Phase::ended, {11, 21}}};
  EXPECT_EQ(interactions(first), expected);
  EXPECT_EQ(interactions(second), expected);
  const auto& evidence = first.arrivals().front().event.evidence;
  EXPECT_EQ(evidence.source, WindowEvidenceSource::systemNotification);
  EXPECT_EQ(evidence.reliability, WindowEvidenceReliability::authoritative);
}

TEST_F(PointerSourceTest, TheMonitorsAreSharedByEveryStreamAndGoWithTheLast) {
  auto& first = open();
  auto& second = open();
  EXPECT_EQ(desktop->pointerMonitorCount(), 2u);
  EXPECT_EQ(desktop->callCount(SimulatedDesktopOperation::addLocalMonitor), 1u);
  EXPECT_EQ(desktop->callCount(SimulatedDesktopOperation::addGlobalMonitor), 1u);
  first.release();
  io.poll();
  EXPECT_EQ(desktop->pointerMonitorCount(), 2u);
  second.release();
  io.poll();
  EXPECT_EQ(desktop->pointerMonitorCount(), 0u);
  EXPECT_FALSE(source->monitoring());
}

TEST_F(PointerSourceTest, AConsumerThatFallsBehindSeesOnlyTheNewestEvent) {
  auto stream = source->observeInteractions();
  ASSERT_TRUE(stream.has_value());
  press(PointerEventType::leftMouseDown, {10, 20});
  press(PointerEventType::leftMouseUp, {30, 40});
  auto& reader = read(std::move(*stream));
  EXPECT_EQ(interactions(reader), (std::vector<std::pair<Phase, GeometryPoint>>{{Phase::ended, {30, 40}}}));
}

TEST_F(PointerSourceTest, AnEventForAnotherApplicationTakesThePointerPositionWhenItIsHandled) {
  auto& reader = open();
  desktop->pointerEvent(PointerEventType::leftMouseDown, {10, 20}, false);
  desktop->setPointerLocation({50, 60});
  io.poll();
  EXPECT_EQ(interactions(reader), (std::vector<std::pair<Phase, GeometryPoint>>{{Phase::began, {50, 60}}}));
}

TEST_F(PointerSourceTest, AMonitorThatCannotBeInstalledFailsTheOpeningAndLeavesNothingInstalled) {
  struct MonitorCase {
    const char* name;
    SimulatedDesktopOperation failing;
    PrimaryPointerInteractionFailure expected;
  };
  const MonitorCase cases[] = {
      {"local", SimulatedDesktopOperation::addLocalMonitor,
       PrimaryPointerInteractionFailure::localMonitorRegistrationFailed},
      {"global", SimulatedDesktopOperation::addGlobalMonitor,
       PrimaryPointerInteractionFailure::globalMonitorRegistrationFailed},
  };
  for (const auto& [name, failing, expected] : cases) {
    SCOPED_TRACE(name);
    desktop->failNextCalls(failing, 1);
    const auto stream = source->observeInteractions();
    ASSERT_FALSE(stream.has_value());
    EXPECT_EQ(stream.error(), expected);
    EXPECT_EQ(desktop->pointerMonitorCount(), 0u);
    EXPECT_FALSE(source->monitoring());
    // The next opening installs both again from scratch.
    auto& reader = open();
    EXPECT_EQ(desktop->pointerMonitorCount(), 2u);
    reader.release();
    io.poll();
  }
}

TEST_F(PointerSourceTest, ASourceThatGoesAwayRemovesItsMonitorsAndEndsItsStreams) {
  auto& reader = open();
  source.reset();
  io.poll();
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(desktop->pointerMonitorCount(), 0u);
}

TEST_F(PointerSourceTest, TheCurrentLocationIsWhereThePointerIsNow) {
  NSEventPointerLocationSource location(desktop);
  desktop->setPointerLocation({300, 400});
  const auto snapshot = location.currentPointerLocation();
  EXPECT_EQ(snapshot.location.rawValue, (GeometryPoint{300, 400}));
  EXPECT_EQ(snapshot.evidence.source, WindowEvidenceSource::pointerLocation);
  EXPECT_EQ(snapshot.evidence.reliability, WindowEvidenceReliability::authoritative);
  EXPECT_NE(location.currentPointerLocation().evidence.id, snapshot.evidence.id);
}

}  // namespace
}  // namespace wayfern
