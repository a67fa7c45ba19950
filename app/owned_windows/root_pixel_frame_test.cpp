#include "app/owned_windows/root_pixel_frame.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop/x11/x11_monitors.hpp"

namespace wayfern {
namespace {

struct RootPixelCase {
  const char* name;
  platform::X11MonitorLayout layout;
  RootPixelFrame root;
};

platform::X11Monitor monitorAt(double x, double y, double width, double height, bool primary) {
  return {primary ? 1u : 2u, primary, {x, y, width, height}, {x, y, width, height}};
}

// The desktop reads windows and screens through the monitor layout: a panel placed at a global frame it
// reported must land on the root pixels that frame came from, wherever the primary monitor sits.
TEST(RootPixelFrameTest, MeetsTheDesktopsConversionWhereverThePrimaryMonitorSits) {
  const std::vector<RootPixelCase> cases = {
      {"primary at the root's corner", {{monitorAt(0, 0, 1280, 1024, true)}}, {100, 200, 300, 150}},
      {"primary right of a second monitor",
       {{monitorAt(0, 0, 1024, 768, false), monitorAt(1024, 0, 1280, 1024, true)}}, {1100, 40, 320, 240}},
      {"primary below and right of a second monitor",
       {{monitorAt(0, 0, 800, 600, false), monitorAt(800, 600, 1280, 1024, true)}}, {900, 700, 200, 100}},
      {"a panel on the second monitor, above and left of the primary",
       {{monitorAt(0, 0, 800, 600, false), monitorAt(800, 600, 1280, 1024, true)}}, {10, 20, 200, 100}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto* primary = testCase.layout.primary();
    ASSERT_NE(primary, nullptr);
    const RootPixelReference reference{primary->rootFrame.height, int(primary->rootFrame.x), int(primary->rootFrame.y)};
    const platform::DesktopRect onDesktop = testCase.layout.toScreenCoordinates(
        platform::DesktopRect{double(testCase.root.x), double(testCase.root.y), double(testCase.root.width),
                              double(testCase.root.height)});
    const AppKitGlobalRect global{{onDesktop.x, onDesktop.y, onDesktop.width, onDesktop.height}};

    EXPECT_EQ(rootPixelFrameOf(global, reference), testCase.root);
    EXPECT_EQ(globalFrameOfRootPixels(testCase.root, reference), global);
    const auto point = testCase.layout.toScreenCoordinates(
        platform::DesktopPoint{double(testCase.root.x), double(testCase.root.y)});
    EXPECT_EQ(globalPointOfRootPixel(testCase.root.x, testCase.root.y, reference),
              (AppKitGlobalPoint{{point.x, point.y}}));
  }
}

TEST(RootPixelFrameTest, RoundsToWholePixelsAndKeepsAtLeastOne) {
  const RootPixelReference reference{1024, 1024, 0};
  EXPECT_EQ(rootPixelFrameOf(AppKitGlobalRect{{10.4, 500.6, 0.2, 99.5}}, reference), (RootPixelFrame{1034, 424, 1, 100}));
}

}  // namespace
}  // namespace wayfern
