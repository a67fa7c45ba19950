#include <gtest/gtest.h>

#include <string>

#include "app/companion/fullscreen_tiles_x11/fullscreen_tile_strip.hpp"

namespace fullscreen_tile_strip_tests {
namespace {

using wayfern::AppKitGlobalRect;
using wayfern::GeometryRect;

TEST(FullscreenTileStrip, IsTheMonitorsRightStripInThePanelsOwnGlobalPoints) {
  struct Case {
    std::string name;
    GeometryRect monitor;
    double width;
    GeometryRect panelRoot;
    GeometryRect panelGlobal;
    GeometryRect expected;
  };
  const Case cases[] = {
      // One 1920 x 1080 monitor at the root's origin: global y is 1080 less the root's bottom.
      {"one monitor", {0, 0, 1920, 1080}, 430, {200, 100, 500, 600}, {200, 380, 500, 600}, {1490, 0, 430, 1080}},
      {"wider than the monitor", {0, 0, 1280, 1024}, 2000, {0, 0, 100, 100}, {0, 924, 100, 100}, {0, 0, 1280, 1024}},
      // The full-screen window on the right one of two monitors side by side.
      {"the right of two monitors", {1920, 0, 1280, 1024}, 430, {10, 10, 100, 100}, {10, 970, 100, 100},
       {2770, 56, 430, 1024}},
      // A global space whose origin is the top-left corner of a primary monitor 1920 points to the right.
      {"a shifted global origin", {0, 200, 1920, 1080}, 430, {2000, 0, 100, 100}, {80, 980, 100, 100},
       {-430, -200, 430, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wayfern::fullscreenTileStrip(c.monitor, c.width, c.panelRoot, AppKitGlobalRect{c.panelGlobal}),
              AppKitGlobalRect{c.expected});
  }
}

}  // namespace
}  // namespace fullscreen_tile_strip_tests
