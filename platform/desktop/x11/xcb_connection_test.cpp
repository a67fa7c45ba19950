// The waits of an XCB connection against a display of the test's own whose server stops answering.
#include "platform/desktop/x11/xcb_connection.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/concurrency/call_deadline.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_server_time.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Every wait for the stopped server ends by the deadline of the call the thread serves, long before
// its own five seconds, and the connection answers again once the server goes on.
TEST(XcbConnection, AWaitForAStoppedServerEndsWithTheDeadlineOfTheCallItServes) {
  auto session = testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  auto connection = XcbConnection::open((*session)->displayName());
  ASSERT_TRUE(connection) << connection.error().describe();
  auto& x = **connection;
  const auto timeWindow = createServerTimeWindow(x);
  const auto ownDeadline = [] { return std::chrono::steady_clock::now() + 5s; };
  const struct {
    const char* name;
    std::function<bool()> answered;
  } waits[] = {
      {"a reply", [&] { return x.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(x.raw()), ownDeadline()).has_value(); }},
      {"the server's time", [&] { return readServerTime(x, timeWindow, ownDeadline()).has_value(); }},
  };
  (*session)->pauseDisplayServer();
  for (const auto& wait : waits) {
    SCOPED_TRACE(wait.name);
    const auto started = std::chrono::steady_clock::now();
    const foundation::BlockingCallDeadlineScope call(started + 300ms);
    EXPECT_FALSE(wait.answered());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 700ms);
  }
  (*session)->resumeDisplayServer();
  for (const auto& wait : waits) {
    SCOPED_TRACE(wait.name);
    EXPECT_TRUE(wait.answered());
  }
}

}  // namespace
}  // namespace platform
