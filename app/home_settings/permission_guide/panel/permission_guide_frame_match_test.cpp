#include "app/home_settings/permission_guide/panel/permission_guide_frame_match.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(PermissionGuideFrameMatchTest, AFrameMatchesWithinHalfAPointOnEachEdgeAndSize) {
  const AppKitGlobalRect requested{{200, 300, 320, 240}};
  struct Case {
    GeometryRect placed;
    bool matches;
  };
  for (const Case& each : {Case{{200, 300, 320, 240}, true}, Case{{200.4, 300, 320, 240}, true},
                           Case{{200, 299.6, 320, 240}, true}, Case{{200, 300, 320.4, 239.6}, true},
                           Case{{200.5, 299.5, 320.5, 239.5}, true}, Case{{200.6, 300, 320, 240}, false},
                           Case{{200, 300.6, 320, 240}, false}, Case{{200, 300, 319.4, 240}, false},
                           Case{{200, 300, 320, 240.6}, false}, Case{{520, 540, -320, -240}, true}}) {
    EXPECT_EQ(permissionGuideFramesMatch(requested, AppKitGlobalRect{each.placed}), each.matches)
        << each.placed.x << ", " << each.placed.y << ", " << each.placed.width << " x " << each.placed.height;
  }
}

}  // namespace
}  // namespace wayfern
