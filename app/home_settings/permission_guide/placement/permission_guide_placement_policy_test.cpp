#include "app/home_settings/permission_guide/placement/permission_guide_placement_policy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using PlacementFailure = PermissionGuidePlacementFailure;
using PlacementOutcome = std::expected<AppKitGlobalRect, PlacementFailure>;
using ConfigurationFailure = PermissionGuidePlacementConfigurationFailure;

constexpr double kInfiniteCoordinate = std::numeric_limits<double>::infinity();
const GeometryRect kLaptopVisible{0, 0, 1440, 875};
// A second display right of the laptop, and one left of it (negative x), each with its own visible frame.
const GeometryRect kRightDisplayVisible{1440, 0, 1920, 1050};
const GeometryRect kLeftDisplayVisible{-1280, 100, 1280, 924};

WindowGeometry windowOn(GeometryRect window, GeometryRect visible) {
  return {.frame = {window},
          .screenFrame = {visible},
          .visibleScreenFrame = {visible},
          .displayID = 1,
          .topRightDisplay = WindowTopRightDisplayGeometry::known{1, {visible}, {visible}}};
}

PermissionGuidePlacementPolicy guidePolicy() {
  return PermissionGuidePlacementPolicy::make(PermissionGuidePlacementConfiguration::guideValues()).value();
}

PlacementOutcome panelAt(double x, double y, double width, double height) {
  return AppKitGlobalRect{{x, y, width, height}};
}

std::string placementOutcomeText(const PlacementOutcome& outcome) {
  if (!outcome) return outcome.error().describe();
  const auto& frame = outcome->rawValue;
  return "(" + std::to_string(frame.x) + ", " + std::to_string(frame.y) + ", " + std::to_string(frame.width) + ", " +
         std::to_string(frame.height) + ")";
}

struct PlacementCase {
  std::string name;
  GeometryRect window;
  GeometryRect visible;
  PlacementOutcome expected;
};

TEST(PermissionGuidePlacementPolicyTest, AnchorsThePanelToTheWindowsLowerRightCornerInsideTheDisplay) {
  const std::vector<PlacementCase> cases = {
      {"inside the window's lower right corner", {200, 150, 780, 640}, kLaptopVisible, panelAt(488, 174, 480, 96)},
      {"window past the left edge", {-300, 100, 600, 500}, kLaptopVisible, panelAt(12, 124, 480, 96)},
      {"window bottom below the visible frame", {200, -50, 780, 640}, kLaptopVisible, panelAt(488, 12, 480, 96)},
      {"window past the right edge", {900, 700, 600, 400}, kLaptopVisible, panelAt(948, 724, 480, 96)},
      {"window near the top", {200, 800, 600, 300}, kLaptopVisible, panelAt(308, 767, 480, 96)},
      {"narrow display: the panel takes the available width", {200, 150, 780, 640}, {0, 0, 400, 875},
       panelAt(12, 174, 376, 96)},
      {"a window smaller than the panel still anchors its right edge", {600, 300, 200, 50}, kLaptopVisible,
       panelAt(308, 324, 480, 96)},
      {"a window frame stored with negative size counts standardized", {980, 790, -780, -640}, kLaptopVisible,
       panelAt(488, 174, 480, 96)},
      {"second display to the right", {2000, 100, 800, 600}, kRightDisplayVisible, panelAt(2308, 124, 480, 96)},
      {"second display, window past its right edge", {3000, 100, 800, 600}, kRightDisplayVisible,
       panelAt(2868, 124, 480, 96)},
      {"display left of the primary", {-1000, 500, 700, 400}, kLeftDisplayVisible, panelAt(-792, 524, 480, 96)},
      {"display left of the primary, window past its left and bottom edges", {-1500, 0, 500, 300},
       kLeftDisplayVisible, panelAt(-1268, 112, 480, 96)},
      {"a visible frame exactly wide enough", {200, 150, 780, 640}, {0, 0, 384, 875}, panelAt(12, 174, 360, 96)},
      {"a visible frame exactly high enough", {200, 150, 780, 640}, {0, 0, 1440, 120}, panelAt(488, 12, 480, 96)},
      {"visible frame 380 points wide", {200, 150, 780, 640}, {0, 0, 380, 875},
       std::unexpected(PlacementFailure::insufficientVisibleWidth{356, 360})},
      {"visible frame 110 points high", {200, 150, 780, 640}, {0, 0, 1440, 110},
       std::unexpected(PlacementFailure::insufficientVisibleHeight{86, 96})},
      {"too small both ways: the width is reported", {200, 150, 780, 640}, {0, 0, 300, 100},
       std::unexpected(PlacementFailure::insufficientVisibleWidth{276, 360})},
      {"window with zero height", {200, 150, 780, 0}, kLaptopVisible,
       std::unexpected(PlacementFailure::invalidTargetFrame{{{200, 150, 780, 0}}})},
      {"window with an infinite coordinate", {kInfiniteCoordinate, 150, 780, 640},
       kLaptopVisible,
       std::unexpected(PlacementFailure::invalidTargetFrame{{{kInfiniteCoordinate, 150, 780, 640}}})},
      {"the window is judged before the display", {200, 150, 0, 640}, {0, 0, 0, 0},
       std::unexpected(PlacementFailure::invalidTargetFrame{{{200, 150, 0, 640}}})},
      {"empty visible frame", {200, 150, 780, 640}, {0, 0, 0, 875},
       std::unexpected(PlacementFailure::invalidVisibleScreenFrame{{{0, 0, 0, 875}}})},
      {"visible frame of infinite height", {200, 150, 780, 640}, {0, 0, 1440, kInfiniteCoordinate},
       std::unexpected(
           PlacementFailure::invalidVisibleScreenFrame{{{0, 0, 1440, kInfiniteCoordinate}}})},
  };
  const auto policy = guidePolicy();
  for (const auto& testCase : cases) {
    const auto placed = policy.panelFrame(windowOn(testCase.window, testCase.visible));
    EXPECT_TRUE(placed == testCase.expected) << testCase.name << ": " << placementOutcomeText(placed) << " where "
                                             << placementOutcomeText(testCase.expected) << " was expected";
    if (placed) {
      const GeometryRect& panel = placed->rawValue;
      const double inset = policy.configuration().screenInset;
      EXPECT_TRUE((GeometryRect{testCase.visible.x + inset, testCase.visible.y + inset,
                                testCase.visible.width - 2 * inset, testCase.visible.height - 2 * inset})
                      .containsRect(panel))
          << testCase.name;
    }
  }
}

TEST(PermissionGuidePlacementPolicyTest, AWindowFrameThatIsNotANumberIsRefusedWithThatFrame) {
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const auto placed = guidePolicy().panelFrame(windowOn({200, notANumber, 780, 640}, kLaptopVisible));
  ASSERT_FALSE(placed);
  const auto* refused = std::get_if<PlacementFailure::invalidTargetFrame>(&placed.error().value);
  ASSERT_NE(refused, nullptr) << placed.error().describe();
  EXPECT_EQ(refused->frame.rawValue.x, 200);
  EXPECT_TRUE(std::isnan(refused->frame.rawValue.y));
}

TEST(PermissionGuidePlacementPolicyTest, OnlyTheFrameAndTheVisibleFrameAreRead) {
  WindowGeometry geometry = windowOn({200, 150, 780, 640}, kLaptopVisible);
  geometry.screenFrame = {{0, 0, 10, 10}};
  geometry.displayID = 77;
  geometry.topRightDisplay = WindowTopRightDisplayGeometry::unavailable{DisplaySelectionError::noDisplays{}};
  EXPECT_EQ(guidePolicy().panelFrame(geometry), panelAt(488, 174, 480, 96));
}

TEST(PermissionGuidePlacementPolicyTest, FailuresSayWhatDidNotFit) {
  EXPECT_EQ(PlacementFailure(PlacementFailure::insufficientVisibleWidth{356, 360}).describe(),
            "Wayfern.PermissionGuidePlacementFailure.insufficientVisibleWidth(available: 356, required: 360)");
  EXPECT_EQ(PlacementFailure(PlacementFailure::invalidTargetFrame{{{200, 150, 780, 0}}}).describe(),
            "Wayfern.PermissionGuidePlacementFailure.invalidTargetFrame(frame: (200, 150, 780, 0))");
}

struct ConfigurationCase {
  std::string name;
  PermissionGuidePlacementConfiguration configuration;
  std::expected<void, ConfigurationFailure> expected;
};

TEST(PermissionGuidePlacementConfigurationTest, RefusesSizesAndInsetsThatCannotPlaceAPanel) {
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const std::vector<ConfigurationCase> cases = {
      {"the guide's values", PermissionGuidePlacementConfiguration::guideValues(), {}},
      {"zero insets and equal widths", {360, 360, 96, 0, 0, 0}, {}},
      {"preferred width 0", {0, 360, 96, 12, 12, 24},
       std::unexpected(ConfigurationFailure::nonPositivePreferredWidth{0})},
      {"minimum width -1", {480, -1, 96, 12, 12, 24},
       std::unexpected(ConfigurationFailure::nonPositiveMinimumWidth{-1})},
      {"minimum above preferred", {480, 481, 96, 12, 12, 24},
       std::unexpected(ConfigurationFailure::minimumWidthExceedsPreferred{481, 480})},
      {"height 0", {480, 360, 0, 12, 12, 24}, std::unexpected(ConfigurationFailure::nonPositiveHeight{0})},
      {"negative screen inset", {480, 360, 96, -0.5, 12, 24},
       std::unexpected(ConfigurationFailure::negativeScreenInset{-0.5})},
      {"negative trailing inset", {480, 360, 96, 12, -12, 24},
       std::unexpected(ConfigurationFailure::negativeTargetTrailingInset{-12})},
      {"negative bottom inset", {480, 360, 96, 12, 12, -24},
       std::unexpected(ConfigurationFailure::negativeBottomInset{-24})},
      {"several broken: the first field's rule", {0, 0, 0, -1, -1, -1},
       std::unexpected(ConfigurationFailure::nonPositivePreferredWidth{0})},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.configuration.validate(), testCase.expected) << testCase.name;
    EXPECT_EQ(PermissionGuidePlacementPolicy::make(testCase.configuration).has_value(), testCase.expected.has_value())
        << testCase.name;
  }
  // A value that is not a number breaks its rule instead of passing every comparison.
  for (int field = 0; field < 6; ++field) {
    auto configuration = PermissionGuidePlacementConfiguration::guideValues();
    double* fields[] = {&configuration.preferredWidth, &configuration.minimumWidth,        &configuration.height,
                        &configuration.screenInset,    &configuration.targetTrailingInset, &configuration.bottomInset};
    *fields[field] = notANumber;
    EXPECT_FALSE(configuration.validate()) << "field " << field;
  }
}

}  // namespace
}  // namespace wayfern
