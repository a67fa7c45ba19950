#include "app/home_settings/permission_guide/drag/permission_guide_application_drag_view.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(PermissionGuideDragImageFrameTest, IsA32PointSquareCentredOnThePointer) {
  const auto frame = permissionGuideDragImageFrame(5, 10);
  EXPECT_FLOAT_EQ(frame.origin.x, -11);
  EXPECT_FLOAT_EQ(frame.origin.y, -6);
  EXPECT_FLOAT_EQ(frame.size.width, 32);
  EXPECT_FLOAT_EQ(frame.size.height, 32);
}

}  // namespace
}  // namespace wayfern
