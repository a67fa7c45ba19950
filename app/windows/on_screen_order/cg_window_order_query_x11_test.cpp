// End to end on a display of the test's own (Xvfb + openbox) against the desktop target program: the
// on-screen order the query reads from the X11 desktop.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <memory>

#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using platform::testing::DesktopSession;
using platform::testing::DesktopTargetProgram;

class CGWindowOrderQueryX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open(testing::x11DesktopOptionsFor(*session_, posted_.poster()));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    query_ = std::make_unique<CGWindowOrderQuery>(io_.get_executor(), blockingAccessibilityCallLanes(pool_)(), desktop_,
                                                  clock_);
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> freshOrder() {
    auto answer = foundation::testing::futureOfAwaitable(io_.get_executor(), query_->queryOnScreenOrder({}, true));
    return foundation::testing::waitOnIoContext(io_, std::move(answer), std::chrono::seconds(10),
                                                "the on-screen order");
  }
  // The window's candidate once the window manager has put it on screen.
  std::optional<OnScreenWindowCandidate> candidateOf(std::uint32_t windowID) {
    std::optional<OnScreenWindowCandidate> found;
    posted_.runUntil([&] {
      const auto order = freshOrder();
      if (!order) return false;
      for (const auto& candidate : order->candidates) {
        if (candidate.identity.windowID == windowID) found = candidate;
      }
      return found.has_value();
    });
    return found;
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard pollGuard_{io_.get_executor()};
  foundation::SystemClock clock_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  foundation::BlockingExecutor pool_;
  std::unique_ptr<CGWindowOrderQuery> query_;
};

TEST_F(CGWindowOrderQueryX11Test, TheNewestWindowIsFrontmostWithTheOwnerTheServerKnows) {
  // The second target claims process 1 in _NET_WM_PID: the order names its real process all the same.
  auto first = DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(first) << first.error();
  const auto firstWindow = (*first)->openWindow("one", "One");
  ASSERT_TRUE(firstWindow) << firstWindow.error();
  ASSERT_TRUE(candidateOf(*firstWindow));
  auto second = DesktopTargetProgram::start(*session_, {"--claim-pid=1"});
  ASSERT_TRUE(second) << second.error();
  const auto secondWindow = (*second)->openWindow("two", "Two");
  ASSERT_TRUE(secondWindow) << secondWindow.error();
  const auto candidate = candidateOf(*secondWindow);
  ASSERT_TRUE(candidate);
  const auto firstCandidate = candidateOf(*firstWindow);
  ASSERT_TRUE(firstCandidate);

  // Nothing is filtered: the window manager's own windows (its 1x1 check window off screen, say) are
  // listed too, so only the order of the targets' windows is the test's to know.
  const auto orderOfTargets = [&] {
    std::vector<WindowIdentity> ours;
    for (const auto& listed : freshOrder().value_or(OnScreenWindowOrderSnapshot{}).candidates) {
      if (listed.identity.windowID == *firstWindow || listed.identity.windowID == *secondWindow) {
        ours.push_back(listed.identity);
      }
    }
    return ours;
  };
  const WindowIdentity firstIdentity{*firstWindow, (*first)->processID()};
  const WindowIdentity secondIdentity{*secondWindow, (*second)->processID()};
  EXPECT_EQ(orderOfTargets(), (std::vector<WindowIdentity>{secondIdentity, firstIdentity}));
  EXPECT_EQ(candidate->layer, 0);
  EXPECT_TRUE(candidate->isOnScreen);
  EXPECT_EQ(candidate->alpha, 1);
  EXPECT_EQ(candidate->frame.coordinateSpace, WindowCoordinateSpace::windowServerGlobalTopLeft);
  EXPECT_GT(candidate->frame.rect.width, 0);
  EXPECT_LT(candidate->orderIndex, firstCandidate->orderIndex);

  // Raising the first target's window brings it in front of the second in the next fresh query.
  ASSERT_TRUE((*first)->expectOk("raise one"));
  ASSERT_TRUE(posted_.runUntil(
      [&] { return orderOfTargets() == std::vector<WindowIdentity>{firstIdentity, secondIdentity}; }));
}

}  // namespace
}  // namespace wayfern
