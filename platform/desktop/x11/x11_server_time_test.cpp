#include "platform/desktop/x11/x11_server_time.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
TEST(X11DesktopServerTime, ReadsTheServersTimeWhichOnlyMovesOn) {
  auto session = testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  auto connection = XcbConnection::open((*session)->displayName());
  ASSERT_TRUE(connection) << connection.error().describe();
  const auto window = createServerTimeWindow(**connection);
  const auto deadline = [] { return std::chrono::steady_clock::now() + kWaitLimit; };
  const auto first = readServerTime(**connection, window, deadline());
  const auto second = readServerTime(**connection, window, deadline());
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, XCB_CURRENT_TIME);
  EXPECT_GE(*second, *first);
}

TEST(X11DesktopServerTime, AServerThatDoesNotAnswerGivesNoTime) {
  auto session = testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  auto connection = XcbConnection::open((*session)->displayName());
  ASSERT_TRUE(connection) << connection.error().describe();
  const auto window = createServerTimeWindow(**connection);
  (*session)->pauseDisplayServer();
  const auto time = readServerTime(**connection, window, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  (*session)->resumeDisplayServer();
  EXPECT_FALSE(time);
}

}  // namespace
}  // namespace platform
