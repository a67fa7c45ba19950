// End to end on a display of the test's own (Xvfb + openbox) against the desktop target program: the
// on-screen order the query reads from the X11 desktop.
#include <gtest/gtest.h>

#include <optional>

#include "app/windows/on_screen_order/testing/x11_window_order_desktop.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern {
namespace {

using platform::testing::DesktopTargetProgram;

class CGWindowOrderQueryX11Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop_.start()); }
  void TearDown() override { desktop_.reportFailure(); }

  std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> freshOrder() { return desktop_.freshOrder(); }
  // The window's candidate once the window manager has put it on screen.
  std::optional<OnScreenWindowCandidate> candidateOf(std::uint32_t windowID) {
    std::optional<OnScreenWindowCandidate> found;
    desktop_.posted.runUntil([&] {
      const auto order = freshOrder();
      if (!order) return false;
      for (const auto& candidate : order->candidates) {
        if (candidate.identity.windowID == windowID) found = candidate;
      }
      return found.has_value();
    });
    return found;
  }

  testing::X11WindowOrderDesktop desktop_;
};

TEST_F(CGWindowOrderQueryX11Test, TheNewestWindowIsFrontmostWithTheOwnerTheServerKnows) {
  // The second target claims process 1 in _NET_WM_PID: the order names its real process all the same.
  auto first = DesktopTargetProgram::start(*desktop_.session);
  ASSERT_TRUE(first) << first.error();
  const auto firstWindow = (*first)->openWindow("one", "One");
  ASSERT_TRUE(firstWindow) << firstWindow.error();
  ASSERT_TRUE(candidateOf(*firstWindow));
  auto second = DesktopTargetProgram::start(*desktop_.session, {"--claim-pid=1"});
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
  ASSERT_TRUE(desktop_.posted.runUntil(
      [&] { return orderOfTargets() == std::vector<WindowIdentity>{firstIdentity, secondIdentity}; }));
}

}  // namespace
}  // namespace wayfern
