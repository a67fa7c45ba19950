// The extent a child-frame scroll reads from its script's answer: the node's height, or its width sideways.
#include <gtest/gtest.h>

#include <cmath>

#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_ax_point.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

TEST(ChildFrameAXExtent, ReadsTheAxisSizeAsANumberElseNaN) {
  const Json measured(JsonObject{{"x", 1}, {"y", 2}, {"width", 320}, {"height", 40.5}});
  EXPECT_EQ(childFrameAXExtent(BrowserPageScrollDirection::down, measured), 40.5);
  EXPECT_EQ(childFrameAXExtent(BrowserPageScrollDirection::up, measured), 40.5);
  EXPECT_EQ(childFrameAXExtent(BrowserPageScrollDirection::left, measured), 320.0);
  EXPECT_EQ(childFrameAXExtent(BrowserPageScrollDirection::right, Json(JsonObject{{"width", std::uint64_t{7}}})), 7.0);
  for (const Json& unusable : {Json(JsonObject{{"height", "40"}}), Json(JsonObject{{"height", nullptr}}),
                               Json(JsonObject{{"width", 3}}), Json(3)}) {
    EXPECT_TRUE(std::isnan(childFrameAXExtent(BrowserPageScrollDirection::down, unusable)));
  }
}

}  // namespace
}  // namespace browser_provider
