#include "platform/desktop/gtk/work_area_placement.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(WorkAreaPlacementTest, WindowsAreCentredInsideTheWorkAreaWithTheirFrameAndShrunkWhenTooLarge) {
  struct Case {
    const char* name;
    ScreenRectangle workArea;
    int width;
    int height;
    WindowPlacement expected;
  };
  const WindowFrameAllowance frame{.left = 4, .right = 4, .top = 40, .bottom = 4};
  const Case cases[] = {
      // 1600 by 1000 with a 31-pixel panel on top: the conversation window fits as it is.
      {"fits", {0, 31, 1600, 969}, 1080, 620, {256, 183, 1080, 620}},
      // The home window is taller than the room the panel leaves: its height shrinks, it starts below the panel.
      {"too tall", {0, 31, 1600, 969}, 960, 950, {316, 31, 960, 925}},
      {"too wide and too tall", {100, 0, 800, 600}, 1024, 800, {100, 0, 792, 556}},
      // A panel on the left and one at the bottom.
      {"offset work area", {48, 0, 1552, 960}, 1024, 800, {308, 58, 1024, 800}},
      {"no room at all", {0, 0, 8, 40}, 500, 500, {0, 0, 1, 1}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    const auto placement = placeInsideWorkArea(item.workArea, item.width, item.height, frame);
    EXPECT_EQ(placement, item.expected);
    EXPECT_GE(placement.frameX, item.workArea.x);
    EXPECT_GE(placement.frameY, item.workArea.y);
    if (placement.width > 1) {
      EXPECT_LE(placement.frameX + placement.width + frame.left + frame.right, item.workArea.x + item.workArea.width);
      EXPECT_LE(placement.frameY + placement.height + frame.top + frame.bottom, item.workArea.y + item.workArea.height);
    }
  }
}

}  // namespace
}  // namespace wayfern
