// Where a scroll aims inside an element: the first quad with more than 0.99 CSS pixels in the viewport,
// its clamped centre, and its full extent along the axis.
#include <gtest/gtest.h>

#include "browser_provider/page_operations/scroll/scroll_geometry.hpp"

namespace browser_provider {
namespace {

using Direction = BrowserPageScrollDirection;

BrowserPageContentQuad box(double left, double top, double width, double height) {
  return {left, top, left + width, top, left + width, top + height, left, top + height};
}

TEST(ScrollGeometry, AimsAtTheFirstQuadThatShowsInTheViewport) {
  const BrowserPageViewportSize viewport{1280, 800};
  // Wholly outside: a degenerate clamped polygon, skipped; the second quad sticks out below.
  auto aim = chooseQuadScrollPoint({box(2000, 10, 100, 100), box(100, 700, 200, 300)}, Direction::down, viewport);
  ASSERT_TRUE(aim) << aim.error().code();
  EXPECT_EQ(aim->point, (BrowserPageScrollPoint{200, 750}));
  EXPECT_EQ(aim->axisDimension, 300);  // unclamped
  auto across = chooseQuadScrollPoint({box(100, 700, 200, 300)}, Direction::left, viewport);
  ASSERT_TRUE(across);
  EXPECT_EQ(across->axisDimension, 200);

  // Exactly 0.99 square pixels is not enough.
  auto tiny = chooseQuadScrollPoint({box(10, 10, 0.99, 1)}, Direction::down, viewport);
  ASSERT_FALSE(tiny);
  EXPECT_EQ(tiny.error().payloadAs<ScrollFailurePayload>().kind, BrowserPageScrollFailureKind::noScrollPoint);
  EXPECT_TRUE(tiny.error().payloadAs<ScrollFailurePayload>().pageMayHaveScrolled);
  EXPECT_TRUE(chooseQuadScrollPoint({box(10, 10, 1, 1)}, Direction::down, viewport));
}

TEST(ScrollGeometry, PointsOnTheViewportsFarEdgesAreOutside) {
  const BrowserPageViewportSize viewport{1280, 800};
  EXPECT_TRUE(pointInsideViewport({0, 0}, viewport));
  EXPECT_TRUE(pointInsideViewport({1279.5, 799.5}, viewport));
  EXPECT_FALSE(pointInsideViewport({1280, 10}, viewport));
  EXPECT_FALSE(pointInsideViewport({10, 800}, viewport));
  EXPECT_FALSE(pointInsideViewport({-0.5, 10}, viewport));
  auto outside = requirePointInsideViewport({1280, 10}, viewport);
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().payloadAs<ScrollFailurePayload>().evidence,
            "scroll point is outside the active CSS viewport");
}

}  // namespace
}  // namespace browser_provider
