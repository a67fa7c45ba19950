#include "app/computer_use/pointer_input/pointer_target_resolver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using RoutedReason = ComputerPointerRoutingFailure::Case;

constexpr std::uint32_t kTargetWindow = 10;
constexpr std::uint32_t kCoveringWindow = 11;

class PointerTargetResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.addWindow({.windowID = kTargetWindow, .ownerProcessID = 500, .bounds = {100, 100, 400, 300}});
    // Added last, so in front: it covers the target's right part from x 400 on.
    desktop_.addWindow({.windowID = kCoveringWindow, .ownerProcessID = 600, .bounds = {400, 50, 300, 300}});
  }
  platform::SimulatedDesktop desktop_;
  MacOSComputerPointerTargetResolver resolver_{desktop_};
};

TEST_F(PointerTargetResolverTest, RoutesToTheTargetWindowWithItsFrame) {
  const std::vector<ComputerPointerPoint> points{{10, 10}};
  const auto route = resolver_.resolve(kTargetWindow, 500, points, true);
  ASSERT_TRUE(route) << route.error().errorCode();
  EXPECT_EQ(*route, (MacOSComputerPointerRoute{500, kTargetWindow, {100, 100, 400, 300}, true, {}, true}));
  const auto addressed = screenPointOf({10, 20}, *route);
  EXPECT_EQ(addressed.screenPoint, (platform::DesktopPoint{110, 120}));
  EXPECT_EQ(addressed.windowLocalPoint, (platform::DesktopPoint{10, 20}));
}

TEST_F(PointerTargetResolverTest, RefusesWhatItCannotProve) {
  struct Case {
    std::string name;
    std::uint32_t window;
    std::optional<std::int32_t> owner;
    std::vector<ComputerPointerPoint> points;
    bool hitTest;
    RoutedReason reason;
    std::optional<std::uint32_t> actualWindow;
  };
  const std::vector<Case> cases{
      {"no such window", 99, std::nullopt, {}, false, RoutedReason::windowUnavailable, std::nullopt},
      {"another owner than the first action's", kTargetWindow, 501, {}, false, RoutedReason::windowOwnerChanged,
       std::nullopt},
      {"a point on the right edge", kTargetWindow, std::nullopt, {{400, 10}}, false, RoutedReason::pointOutsideWindow,
       std::nullopt},
      {"a point on the bottom edge", kTargetWindow, std::nullopt, {{10, 300}}, false, RoutedReason::pointOutsideWindow,
       std::nullopt},
      {"a covered point in the foreground", kTargetWindow, std::nullopt, {{10, 10}, {350, 10}}, true,
       RoutedReason::foregroundWindowMismatch, kCoveringWindow},
  };
  for (const auto& test : cases) {
    const auto route = resolver_.resolve(test.window, test.owner, test.points, test.hitTest);
    ASSERT_FALSE(route) << test.name;
    EXPECT_EQ(route.error().kind, test.reason) << test.name;
    EXPECT_EQ(route.error().actualWindowID, test.actualWindow) << test.name;
  }
  const auto changed = resolver_.resolve(kTargetWindow, 501, {}, false);
  EXPECT_EQ(changed.error().expectedProcessID, 501);
  EXPECT_EQ(changed.error().actualProcessID, 500);
}

TEST_F(PointerTargetResolverTest, ACoveredPointPassesWithoutTheHitTestAndAfterARaise) {
  const std::vector<ComputerPointerPoint> covered{{350, 10}};
  EXPECT_TRUE(resolver_.resolve(kTargetWindow, std::nullopt, covered, false));
  desktop_.raiseWindow(kTargetWindow);
  EXPECT_TRUE(resolver_.resolve(kTargetWindow, std::nullopt, covered, true));
}

TEST_F(PointerTargetResolverTest, AnEmptyPointListOnlyChecksTheRecordAndTheOwner) {
  desktop_.failNextCalls(platform::SimulatedDesktopOperation::copyOnScreenWindowList, 1);  // a hit test would find no list
  EXPECT_TRUE(resolver_.resolve(kTargetWindow, 500, {}, true));
  const std::vector<ComputerPointerPoint> points{{10, 10}};
  desktop_.failNextCalls(platform::SimulatedDesktopOperation::copyOnScreenWindowList, 1);
  const auto unlisted = resolver_.resolve(kTargetWindow, 500, points, true);
  ASSERT_FALSE(unlisted);
  EXPECT_EQ(unlisted.error().kind, RoutedReason::foregroundWindowMismatch);
  EXPECT_FALSE(unlisted.error().actualWindowID);
}

}  // namespace
}  // namespace wayfern
