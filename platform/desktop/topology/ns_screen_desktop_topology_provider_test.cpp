#include "platform/desktop/topology/ns_screen_desktop_topology_provider.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace platform {
namespace {

using TopologyKind = DisplayTopologyError::Kind;

ScreenDescription screen(std::int64_t number, DesktopRect frame, std::optional<DesktopRect> visible = std::nullopt) {
  return {RecordValue::integer(number), frame, visible.value_or(frame)};
}

TEST(NSScreenDesktopTopologyProvider, ValidScreensGiveTheTopologyInScreenOrder) {
  SimulatedDesktop desktop;
  // The main display is found by number, not by position; a display left of it has a negative x.
  desktop.setScreens({screen(2, {-1280, 100, 1280, 1024}), screen(1, {0, 0, 1440, 900}, DesktopRect{0, 0, 1440, 875})});
  desktop.setMainDisplayID(1);
  const auto topology = NSScreenDesktopTopologyProvider(desktop).currentTopology();
  ASSERT_TRUE(topology) << topology.error().describe();
  EXPECT_EQ(*topology, (DesktopTopologyReading{1, 900,
                                                {{2, {-1280, 100, 1280, 1024}, {-1280, 100, 1280, 1024}},
                                                 {1, {0, 0, 1440, 900}, {0, 0, 1440, 875}}}}));
}

TEST(NSScreenDesktopTopologyProvider, FailuresNameTheFirstScreenAtFault) {
  struct Case {
    const char* what;
    std::vector<ScreenDescription> screens;
    std::uint32_t mainDisplay;
    DisplayTopologyError expected;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"no screens", {}, 1, {TopologyKind::noDisplays}},
      {"no number", {screen(1, {0, 0, 800, 600}), {std::nullopt, {800, 0, 800, 600}, {800, 0, 800, 600}}}, 1,
       DisplayTopologyError::atScreen(1)},
      {"number that is text", {{RecordValue::text("1"), {0, 0, 800, 600}, {0, 0, 800, 600}}}, 1,
       DisplayTopologyError::atScreen(0)},
      {"zero width", {screen(1, {0, 0, 0, 600})}, 1,
       DisplayTopologyError::ofDisplay(TopologyKind::invalidDisplayFrame, 1)},
      {"NaN height", {screen(3, {0, 0, 800, nan}, DesktopRect{0, 0, 800, 600})}, 3,
       DisplayTopologyError::ofDisplay(TopologyKind::invalidDisplayFrame, 3)},
      {"visible frame outside", {screen(1, {0, 0, 800, 600}, DesktopRect{0, 0, 800, 601})}, 1,
       DisplayTopologyError::ofDisplay(TopologyKind::visibleFrameOutsideDisplay, 1)},
      {"duplicate number", {screen(1, {0, 0, 800, 600}), screen(2, {800, 0, 800, 600}), screen(2, {1600, 0, 8, 6})}, 1,
       DisplayTopologyError::ofDisplay(TopologyKind::duplicateDisplayIdentifier, 2)},
      {"main display absent", {screen(1, {0, 0, 800, 600})}, 9,
       DisplayTopologyError::ofDisplay(TopologyKind::primaryDisplayMissing, 9)},
      {"main display at (0, 0.5)", {screen(1, {0, 0.5, 800, 600})}, 1,
       DisplayTopologyError::ofDisplay(TopologyKind::invalidPrimaryDisplayOrigin, 1)},
  };
  for (const auto& testCase : cases) {
    SimulatedDesktop desktop;
    desktop.setScreens(testCase.screens);
    desktop.setMainDisplayID(testCase.mainDisplay);
    const auto topology = NSScreenDesktopTopologyProvider(desktop).currentTopology();
    ASSERT_FALSE(topology) << testCase.what;
    EXPECT_EQ(topology.error(), testCase.expected) << testCase.what << ": " << topology.error().describe();
  }
}

TEST(NSScreenDesktopTopologyProvider, ReadsTheScreensAgainOnEveryCall) {
  SimulatedDesktop desktop;
  desktop.setScreens({screen(1, {0, 0, 800, 600})});
  desktop.setMainDisplayID(1);
  const NSScreenDesktopTopologyProvider provider(desktop);
  EXPECT_EQ(provider.currentTopology()->topLeftReferenceMaxY, 600);
  desktop.setScreens({screen(1, {0, 0, 1440, 900})});
  EXPECT_EQ(provider.currentTopology()->topLeftReferenceMaxY, 900);
  EXPECT_EQ(desktop.callCount(SimulatedDesktopOperation::screens), 2u);
}

}  // namespace
}  // namespace platform
