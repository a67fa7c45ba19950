#pragma once
// For end-to-end tests of what reads the on-screen window order: a desktop session of the test's own
// (Xvfb + openbox, no accessibility bus), the X11 desktop on it and the real order query over it. The
// test's io_context is the main executor; `posted` runs the desktop's handlers.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <expected>
#include <iostream>
#include <memory>

#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::testing {

struct X11WindowOrderDesktop {
  // Fails the test (and answers false) when a part cannot be started.
  bool start() {
    auto started = platform::testing::DesktopSession::start({.accessibilityBus = false});
    if (!started) {
      ADD_FAILURE() << started.error();
      return false;
    }
    session = std::move(*started);
    auto opened = platform::X11Desktop::open(x11DesktopOptionsFor(*session, posted.poster()));
    if (!opened) {
      ADD_FAILURE() << opened.error().describe();
      return false;
    }
    desktop = std::move(*opened);
    query = std::make_shared<CGWindowOrderQuery>(io.get_executor(), blockingAccessibilityCallLanes(pool)(), desktop, clock);
    return true;
  }
  // The servers' logs, after a failed test.
  void reportFailure() const {
    if (::testing::Test::HasFailure() && session) std::cerr << session->logs();
  }

  std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> freshOrder() {
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), query->queryOnScreenOrder({}, true));
    return foundation::testing::waitOnIoContext(io, std::move(answer), foundation::testing::kWaitLimit, "the on-screen order");
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard pollGuard{io.get_executor()};
  foundation::SystemClock clock;
  platform::testing::PostedWork posted;
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::shared_ptr<platform::X11Desktop> desktop;
  foundation::BlockingExecutor pool;
  std::shared_ptr<CGWindowOrderQuery> query;
};

}  // namespace wayfern::testing
