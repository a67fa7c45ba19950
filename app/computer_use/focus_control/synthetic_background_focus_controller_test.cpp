// The window-activation focus controller over the simulated desktop: leases taken and given back,
// and what the release leaves alone.
#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using ActivationFailureCase = ComputerScrollWindowRoutingFailure::Case;

class FocusControllerTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kLeased = 5;
  static constexpr std::uint32_t kFront = 6;

  FocusControllerTest() {
    desktop.addWindow({.windowID = kLeased, .ownerProcessID = 50, .bounds = {0, 0, 100, 100}});
    desktop.addWindow({.windowID = kFront, .ownerProcessID = 60, .bounds = {200, 0, 100, 100}});
    EXPECT_EQ(desktop.activateWindow(kFront), 0);
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto future = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
    io.restart();
    io.run();
    return future.get();
  }
  std::expected<MacOSComputerSyntheticBackgroundFocusLease, ComputerScrollWindowRoutingFailure> acquire() {
    return run(controller.acquireLease(50, kLeased, {0, 0, 100, 100}, false));
  }
  std::expected<void, ComputerScrollWindowRoutingFailure> release(const MacOSComputerSyntheticBackgroundFocusLease& lease) {
    return run(controller.releaseLease(lease));
  }

  boost::asio::io_context io;
  foundation::BlockingExecutor blocking{1};
  platform::SimulatedDesktop desktop;
  MacOSComputerWindowActivationFocusController controller{desktop, blocking};
};

TEST_F(FocusControllerTest, ALeaseActivatesTheWindowAndItsReleaseGivesTheFocusBackUnlessItMovedOn) {
  struct Case {
    std::string name;
    std::function<void(platform::SimulatedDesktop&)> whileHeld;
    std::optional<std::uint32_t> activeAfter;
    std::optional<ActivationFailureCase> failure;
  };
  const std::vector<Case> cases = {
      {"given back", [](platform::SimulatedDesktop&) {}, kFront, std::nullopt},
      {"someone moved the focus on", [](platform::SimulatedDesktop& d) { d.activateWindow(kFront); }, kFront,
       std::nullopt},
      {"the window before is gone", [](platform::SimulatedDesktop& d) { d.closeWindow(kFront); }, kLeased,
       ActivationFailureCase::syntheticFocusEventCreationFailed},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    if (!desktop.window(kFront)) desktop.addWindow({.windowID = kFront, .ownerProcessID = 60, .bounds = {200, 0, 100, 100}});
    ASSERT_EQ(desktop.activateWindow(kFront), 0);
    const auto lease = acquire();
    ASSERT_TRUE(lease) << lease.error().describe();
    EXPECT_EQ(lease->processID, 50);
    EXPECT_EQ(desktop.activeWindow(), kLeased);
    EXPECT_EQ(desktop.frontmostApplicationProcessID(), 50);
    testCase.whileHeld(desktop);
    const auto released = release(*lease);
    EXPECT_EQ(released ? std::nullopt : std::optional(released.error().kind), testCase.failure);
    EXPECT_EQ(desktop.activeWindow(), testCase.activeAfter);
    EXPECT_EQ(controller.leaseCount(), 0U);
  }
}

TEST_F(FocusControllerTest, NestedLeasesGiveTheFocusBackOnceTheLastEnds) {
  const auto first = acquire();
  const auto second = acquire();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  ASSERT_TRUE(release(*first));
  EXPECT_EQ(desktop.activeWindow(), kLeased) << "the other lease still holds the focus";
  ASSERT_TRUE(release(*second));
  EXPECT_EQ(desktop.activeWindow(), kFront);

  const auto again = release(*second);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ActivationFailureCase::syntheticFocusLeaseInvalid);
}

TEST_F(FocusControllerTest, ARefusedActivationIsAFailureWithTheDesktopsStatusAndNoLease) {
  desktop.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 9);
  const auto refused = acquire();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ActivationFailureCase::syntheticFocusEventCreationFailed);
  EXPECT_EQ(refused.error().statusCode, 9);
  EXPECT_EQ(refused.error().describe(), "the desktop refused to activate window 5 (status 9)");
  EXPECT_EQ(controller.leaseCount(), 0U);
  EXPECT_EQ(desktop.activeWindow(), kFront);
}

}  // namespace
}  // namespace wayfern
