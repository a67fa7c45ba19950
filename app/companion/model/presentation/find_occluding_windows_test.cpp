#include "app/companion/model/presentation/find_occluding_windows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace wayfern {
namespace find_occluding_windows_test {

OnScreenWindowCandidate window(std::uint32_t number, int orderIndex, GeometryRect rect) {
  return {{number, 900}, orderIndex, {rect, WindowCoordinateSpace::windowServerGlobalTopLeft}, 0, true, 1};
}

// The target at order 5 spans x 100..900; the panel beside it x 900..1290, in another coordinate space.
const OnScreenWindowCandidate kTarget = window(10, 5, {100, 100, 800, 600});
const OnScreenWindowCandidate kPanel = [] {
  auto panel = window(11, 3, {900, 100, 390, 600});
  panel.frame.coordinateSpace = WindowCoordinateSpace::appKitGlobalBottomLeft;
  return panel;
}();

TEST(FindOccludingWindows, KeepsOnlyVisibleWindowsInFrontOnTheTargetsLayerThatOverlapTargetOrPanel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(OnScreenWindowCandidate&)> change;
    bool covers;
  };
  const Case cases[] = {
      {"in front over the target", [](auto&) {}, true},
      {"in front over the panel only", [](auto& w) { w.frame.rect = {1000, 150, 100, 100}; }, true},
      {"at the front of the list", [](auto& w) { w.orderIndex = -4; }, true},
      {"at the target's own order index", [](auto& w) { w.orderIndex = 5; }, false},
      {"behind the target", [](auto& w) { w.orderIndex = 6; }, false},
      {"on another layer", [](auto& w) { w.layer = 3; }, false},
      {"off screen", [](auto& w) { w.isOnScreen = false; }, false},
      {"fully transparent", [](auto& w) { w.alpha = 0; }, false},
      {"with an alpha that is not a number", [&](auto& w) { w.alpha = nan; }, false},
      {"barely visible", [](auto& w) { w.alpha = 0.01; }, true},
      {"with no width", [](auto& w) { w.frame.rect.width = 0; }, false},
      {"with a negative height", [](auto& w) { w.frame.rect.height = -50; }, false},
      {"with the null rectangle's origin", [&](auto& w) { w.frame.rect.x = infinity; }, false},
      {"touching the target's edge only", [](auto& w) { w.frame.rect = {0, 100, 100, 300}; }, false},
      {"beside both", [](auto& w) { w.frame.rect = {1400, 100, 100, 100}; }, false},
      {"the same window number of another process", [](auto& w) { w.identity = {10, 901}; }, true},
      {"the target itself", [](auto& w) { w.identity = kTarget.identity; }, false},
      {"the panel itself", [](auto& w) { w.identity = kPanel.identity; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnScreenWindowCandidate candidate = window(20, 1, {300, 300, 200, 200});
    c.change(candidate);
    const std::vector<OnScreenWindowCandidate> list{candidate};
    const auto covering = findOccludingWindows(kTarget, kPanel, list);
    if (c.covers) {
      ASSERT_EQ(covering.size(), 1u);
      EXPECT_EQ(covering[0].identity, candidate.identity);
    } else {
      EXPECT_TRUE(covering.empty());
    }
  }
}

TEST(FindOccludingWindows, ReturnsTheCoveringWindowsInListOrder) {
  EXPECT_TRUE(findOccludingWindows(kTarget, kPanel, {}).empty());
  const std::vector<OnScreenWindowCandidate> list{
      window(30, 0, {1000, 200, 50, 50}),  // over the panel
      kPanel,
      window(31, 2, {800, 600, 400, 400}),  // over both
      kTarget,
      window(32, 7, {100, 100, 800, 600}),  // behind
      window(33, 4, {150, 150, 10, 10}),    // over the target
  };
  const auto covering = findOccludingWindows(kTarget, kPanel, list);
  ASSERT_EQ(covering.size(), 3u);
  EXPECT_EQ(covering[0], list[0]);
  EXPECT_EQ(covering[1], list[2]);
  EXPECT_EQ(covering[2], list[5]);
}

}  // namespace find_occluding_windows_test
}  // namespace wayfern
