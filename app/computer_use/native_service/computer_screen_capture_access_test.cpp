#include "app/computer_use/native_service/computer_screen_capture_access.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/testing/desktop_session.hpp"

namespace wayfern {
namespace {

TEST(ScreenCaptureAccessOnTheDesktop, AnXServerOfOurOwnGivesImagesAndAMissingDisplayIsARefusalWithItsReason) {
  auto session = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session.has_value()) << session.error();
  const auto granted = checkScreenCaptureAccess((*session)->displayName());
  EXPECT_TRUE(granted.has_value()) << granted.error();

  const auto refused = checkScreenCaptureAccess(":4093");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("\":4093\" cannot be reached"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace wayfern
