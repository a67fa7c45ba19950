#include "app/computer_use/program_native/macos_computer_pointer_target_resolver.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"

namespace wayfern {
namespace {

class ProgramPointerTargetResolverTest : public ::testing::Test {
 protected:
  ProgramPointerTargetResolverTest() {
    world_.desktop.setScreens({platform::ScreenDescription{std::nullopt, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}});
    world_.addWindow(12, 500, {100, 100, 400, 300});
  }
  std::expected<MacOSComputerPointerTarget, ComputerPointerRoutingFailure> resolve(
      std::vector<platform::DesktopPoint> points, ComputerPointerResolvedDelivery delivery = ComputerPointerResolvedDelivery::foreground,
      std::optional<MacOSComputerProgramWindowBinding> binding = std::nullopt, std::optional<std::int32_t> owner = std::nullopt) {
    return resolver_.resolve(12, owner, points, delivery, binding);
  }
  testing::NativeRouterWorld world_;
  DesktopProcessFocus focus_{world_.desktop, world_.desktop};
  MacOSComputerProgramPointerTargetResolver resolver_{{world_.desktop, world_.desktop, focus_,
                                                [this](std::int32_t processID) { return world_.readIdentity(processID); }}};
};

TEST_F(ProgramPointerTargetResolverTest, EmptyPointListResolvesToTheTargetWindow) {
  const auto target = resolve({});
  ASSERT_TRUE(target);
  EXPECT_EQ(target->eventWindow, 12U);
  EXPECT_TRUE(target->usesTargetFrame);
}

TEST_F(ProgramPointerTargetResolverTest, PointOneUnitOutsideFailsBeforeAnyHitTest) {
  const auto outside = resolve({{400, 10}});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().kind, ComputerPointerRoutingFailure::Case::pointOutsideWindow);
  EXPECT_EQ(world_.desktop.callCount(platform::SimulatedDesktopOperation::copyOnScreenWindowList), 0U);
}

TEST_F(ProgramPointerTargetResolverTest, CoveredPointFailsForegroundButNotBackground) {
  world_.addWindow(30, 700, {150, 150, 50, 50});
  const auto covered = resolve({{60, 60}});
  ASSERT_FALSE(covered);
  EXPECT_EQ(covered.error().kind, ComputerPointerRoutingFailure::Case::foregroundWindowMismatch);
  EXPECT_EQ(covered.error().actualWindowID, 30U);
  EXPECT_TRUE(resolve({{60, 60}}, ComputerPointerResolvedDelivery::background));
}

TEST_F(ProgramPointerTargetResolverTest, FocusedSheetCoveringEveryPointTakesTheEvents) {
  world_.addWindow(13, 500, {200, 200, 100, 100});
  world_.desktop.activateWindow(13);
  const auto inside = resolve({{120, 120}, {150, 150}});
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->eventWindow, 13U);
  const auto point = MacOSComputerProgramPointerTargetResolver::screenPoint(*inside, {120, 120});
  EXPECT_EQ(point.screen, (platform::DesktopPoint{220, 220}));
  EXPECT_EQ(point.inEventWindow, (platform::DesktopPoint{20, 20}));
  const auto partly = resolve({{120, 120}, {10, 10}}, ComputerPointerResolvedDelivery::background);
  ASSERT_TRUE(partly);
  EXPECT_EQ(partly->eventWindow, 12U);
  EXPECT_TRUE(partly->usesTargetFrame);
}

TEST_F(ProgramPointerTargetResolverTest, OwnerChangesAreRefused) {
  const MacOSComputerProgramWindowBinding binding{12, world_.processes.at(500)};
  world_.restartProcess(500);
  const auto restarted = resolve({}, ComputerPointerResolvedDelivery::background, binding);
  ASSERT_FALSE(restarted);
  EXPECT_EQ(restarted.error().kind, ComputerPointerRoutingFailure::Case::windowOwnerInvalid);
  const auto other = resolve({}, ComputerPointerResolvedDelivery::background, std::nullopt, 501);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().kind, ComputerPointerRoutingFailure::Case::windowOwnerChanged);
  EXPECT_EQ(other.error().actualProcessID, 500);
  world_.desktop.closeWindow(12);
  EXPECT_EQ(resolve({}).error().kind, ComputerPointerRoutingFailure::Case::windowUnavailable);
}

}  // namespace
}  // namespace wayfern
