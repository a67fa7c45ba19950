#include "app/companion/desktop/companion_placement_policy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using Adjustment = CompanionTargetGeometryAdjustment;
using Boundary = CompanionPlacementDisplayBoundary;
using PlacementFailure = CompanionPlacementFailure;
using Kind = CompanionTargetGeometryAdjustmentKind;
using Outcome = std::expected<CompanionPlacement, PlacementFailure>;
using Role = CompanionPlacementRectRole;
using Stage = CompanionInitialGeometryStage;
using Violation = CompanionPlacementRectViolation;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHuge = 1.7e308;
constexpr std::uint32_t kDisplay = 1;
constexpr std::uint32_t kGeometryDisplay = 4;
constexpr std::uint32_t kManagedDisplay = 7;
const GeometryRect kVisible{0, 0, 1440, 900};

AppKitGlobalRect rect(double x, double y, double width, double height) { return {{x, y, width, height}}; }

WindowGeometry onDisplay(GeometryRect target, GeometryRect visible = kVisible) {
  return {.frame = {target},
          .screenFrame = {visible},
          .visibleScreenFrame = {visible},
          .displayID = kGeometryDisplay,
          .topRightDisplay = WindowTopRightDisplayGeometry::known{kDisplay, {visible}, {visible}}};
}

WindowGeometry withoutTopRightDisplay(GeometryRect target, DisplaySelectionError error, GeometryRect visible = kVisible) {
  auto geometry = onDisplay(target, visible);
  geometry.topRightDisplay = WindowTopRightDisplayGeometry::unavailable{std::move(error)};
  return geometry;
}

CompanionPlacementPolicy applicationPolicy() {
  return CompanionPlacementPolicy(CompanionPlacementConfiguration::applicationValues());
}

// The panel beside `target` with the application's values: its content at the target's right edge,
// 430 wide and 44 taller.
AppKitGlobalRect panelBeside(GeometryRect target) {
  return rect(target.maxX() - 16, target.minY() - 28, 430, target.standardizedHeight() + 44);
}

Outcome unadjusted(GeometryRect target, Boundary boundary = Boundary::topRightDisplay{kDisplay}) {
  return CompanionPlacement{{target}, panelBeside(target), std::nullopt, boundary};
}

Outcome adjustedTo(GeometryRect target, GeometryRect requested, Kind kind,
                   Boundary boundary = Boundary::topRightDisplay{kDisplay}) {
  return CompanionPlacement{{requested}, panelBeside(requested), Adjustment{{target}, {requested}, kind}, boundary};
}

Outcome invalid(Role role, AppKitGlobalRect frame, Violation violation) {
  return std::unexpected(PlacementFailure::invalidRect{role, frame, violation});
}

std::string outcomeText(const Outcome& outcome) {
  if (!outcome) return "failure case " + std::to_string(outcome.error().value.index());
  const auto text = [](const AppKitGlobalRect& frame) {
    const auto& raw = frame.rawValue;
    return "(" + std::to_string(raw.x) + ", " + std::to_string(raw.y) + ", " + std::to_string(raw.width) + ", " +
           std::to_string(raw.height) + ")";
  };
  std::string result = "target " + text(outcome->targetFrame) + " companion " + text(outcome->companionFrame);
  if (outcome->adjustment) result += std::string(" ") + std::string(foundation::caseName(outcome->adjustment->kind));
  return result + " boundary case " + std::to_string(outcome->displayBoundary.value.index());
}

struct PlacementCase {
  std::string name;
  WindowGeometry geometry;
  std::optional<Stage> stage;
  std::optional<CompanionManagedDisplay> managed;
  Outcome expected;
};

TEST(CompanionPlacementPolicyTest, DesktopPlacementShrinksOrMovesTheTargetOnlyAsFarAsTheShortfallAndItsLimits) {
  const std::vector<PlacementCase> cases = {
      {"room for the content: no adjustment", onDisplay({100, 100, 800, 600}), Stage::initial, {},
       unadjusted({100, 100, 800, 600})},
      {"exactly 390 of room: no adjustment", onDisplay({150, 100, 900, 600}), Stage::initial, {},
       unadjusted({150, 100, 900, 600})},
      {"half a point short: a wide target is shrunk by it", onDisplay({150.5, 100, 900, 600}), Stage::initial, {},
       adjustedTo({150.5, 100, 900, 600}, {150.5, 100, 899.5, 600}, Kind::shrinkWidth)},
      {"800 wide with 100 of room: shrunk by 290 to 510, left edge kept", onDisplay({540, 100, 800, 600}),
       Stage::initial, {}, adjustedTo({540, 100, 800, 600}, {540, 100, 510, 600}, Kind::shrinkWidth)},
      {"1000 wide needing 900: shrunk only to the minimum 320", onDisplay({950, 100, 1000, 600}), Stage::initial, {},
       adjustedTo({950, 100, 1000, 600}, {950, 100, 320, 600}, Kind::shrinkWidth)},
      {"exactly 600 wide: moved, not shrunk", onDisplay({800, 100, 600, 600}), Stage::initial, {},
       adjustedTo({800, 100, 600, 600}, {450, 100, 600, 600}, Kind::moveLeft)},
      {"600.5 wide: shrunk", onDisplay({799.5, 100, 600.5, 600}), Stage::initial, {},
       adjustedTo({799.5, 100, 600.5, 600}, {799.5, 100, 320, 600}, Kind::shrinkWidth)},
      {"500 wide, 50 from the left edge, 200 short: moved by 50 only", onDisplay({50, 100, 500, 600}, {0, 0, 740, 900}),
       Stage::initial, {}, adjustedTo({50, 100, 500, 600}, {0, 100, 500, 600}, Kind::moveLeft)},
      {"left room equal to the shortfall: moved by all of it", onDisplay({200, 100, 500, 600}, {0, 0, 890, 900}),
       Stage::initial, {}, adjustedTo({200, 100, 500, 600}, {0, 100, 500, 600}, Kind::moveLeft)},
      {"flush with the left edge: not moved", onDisplay({0, 100, 500, 600}, {0, 0, 690, 900}), Stage::initial, {},
       unadjusted({0, 100, 500, 600})},
      {"past the left edge: not moved", onDisplay({-10, 100, 500, 600}, {0, 0, 690, 900}), Stage::initial, {},
       unadjusted({-10, 100, 500, 600})},
      {"remaining move: a 900-wide target is moved, never shrunk", onDisplay({500, 100, 900, 600}),
       Stage::remainingMove, {}, adjustedTo({500, 100, 900, 600}, {150, 100, 900, 600}, Kind::moveLeft)},
      {"no stage: nothing proposed, the panel overhangs the display", onDisplay({500, 100, 900, 600}), std::nullopt, {},
       unadjusted({500, 100, 900, 600})},
      {"a stored negative width reads standardized", onDisplay({1340, 100, -800, 600}), Stage::initial, {},
       CompanionPlacement{rect(540, 100, 510, 600), panelBeside({540, 100, 510, 600}),
                          Adjustment{rect(1340, 100, -800, 600), rect(540, 100, 510, 600), Kind::shrinkWidth},
                          Boundary::topRightDisplay{kDisplay}}},
      {"a managed display wins over the top-right display", onDisplay({100, 100, 800, 600}), Stage::initial,
       CompanionManagedDisplay{kManagedDisplay, rect(0, 0, 1240, 900)},
       adjustedTo({100, 100, 800, 600}, {100, 100, 750, 600}, Kind::shrinkWidth, Boundary::managedDisplay{kManagedDisplay})},
      {"top-right corner outside every display: the geometry's own display and visible frame",
       withoutTopRightDisplay({540, 100, 800, 600}, DisplaySelectionError::topRightAnchorOutsideDisplays{}), Stage::initial,
       {}, adjustedTo({540, 100, 800, 600}, {540, 100, 510, 600}, Kind::shrinkWidth,
                      Boundary::maximumIntersectionAfterTopRightOutsideDisplays{kGeometryDisplay})},
      {"no displays: fails carrying the reason",
       withoutTopRightDisplay({540, 100, 800, 600}, DisplaySelectionError::noDisplays{}), Stage::initial, {},
       std::unexpected(PlacementFailure::topRightDisplayUnavailable{DisplaySelectionError::noDisplays{}})},
      {"an ambiguous top-right corner: fails carrying the displays",
       withoutTopRightDisplay({540, 100, 800, 600},
                              DisplaySelectionError::ambiguousTopRightAnchor{rect(540, 100, 800, 600), {1339, 699}, {1, 2}}),
       Stage::initial, {},
       std::unexpected(PlacementFailure::topRightDisplayUnavailable{
           DisplaySelectionError::ambiguousTopRightAnchor{rect(540, 100, 800, 600), {1339, 699}, {1, 2}}})},
      {"a target with zero height", onDisplay({100, 100, 800, 0}), Stage::initial, {},
       invalid(Role::target, rect(100, 100, 800, 0), Violation::nonPositiveSize)},
      {"an invalid target outside every display reports the target first",
       withoutTopRightDisplay({100, 100, kInfinity, 600}, DisplaySelectionError::noDisplays{}), Stage::initial, {},
       invalid(Role::target, rect(100, 100, kInfinity, 600), Violation::nonFinite)},
      {"a visible frame with an infinite origin", onDisplay({100, 100, 800, 600}, {-kInfinity, 0, 1440, 900}),
       Stage::initial, {}, invalid(Role::displayVisibleFrame, rect(-kInfinity, 0, 1440, 900), Violation::nonFinite)},
      {"a managed display with an empty visible frame", onDisplay({100, 100, 800, 600}), Stage::initial,
       CompanionManagedDisplay{kManagedDisplay, rect(0, 0, 0, 900)},
       invalid(Role::displayVisibleFrame, rect(0, 0, 0, 900), Violation::nonPositiveSize)},
      {"a right edge beyond every number: the room is not finite", onDisplay({kHuge, 100, kHuge, 600}), Stage::initial,
       {}, std::unexpected(PlacementFailure::calculationNotFinite{})},
  };
  const auto policy = applicationPolicy();
  for (const auto& test : cases) {
    const auto placed = policy.placement(test.geometry, test.stage, test.managed);
    EXPECT_EQ(placed, test.expected) << test.name << ": " << outcomeText(placed);
  }
}

CompanionPlacementPolicy policyWith(double contentWidth, CompanionPanelShadowInsets insets) {
  return CompanionPlacementPolicy(CompanionPlacementConfiguration::make(contentWidth, insets, 0, 320, 600, 480).value());
}

TEST(CompanionPlacementPolicyTest, SumsBeyondEveryNumberFailInsteadOfPlacingThePanelNowhere) {
  const CompanionPanelShadowInsets tall{kHuge, 24, kHuge, 16};
  const GeometryRect target{100, 100, 800, 600};
  EXPECT_EQ(policyWith(kHuge, {16, 24, 28, 16}).placement(onDisplay({1e308, 100, 800, 600}), Stage::initial, {}),
            Outcome(std::unexpected(PlacementFailure::calculationNotFinite{})))
      << "the shortfall is infinite";
  const auto beside = policyWith(390, tall).placement(onDisplay(target), Stage::initial, {});
  ASSERT_FALSE(beside);
  const auto* failure = std::get_if<PlacementFailure::invalidRect>(&beside.error().value);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->role, Role::companion);
  EXPECT_EQ(failure->violation, Violation::nonFinite);
  EXPECT_EQ(policyWith(390, tall).companionFrame({target}, {kVisible}).error(), beside.error());
}

TEST(CompanionPlacementPolicyTest, AShrinkThatWouldNotNarrowTheTargetIsNoAdjustment) {
  // A minimum width above the threshold: a 650-wide target is shrunk, but never below 700.
  const auto policy =
      CompanionPlacementPolicy(CompanionPlacementConfiguration::make(390, {16, 24, 28, 16}, 0, 700, 600, 480).value());
  const GeometryRect target{790, 100, 650, 600};
  EXPECT_EQ(policy.placement(onDisplay(target), Stage::initial, {}), unadjusted(target));
}

TEST(CompanionPlacementPolicyTest, FullscreenPlacementLiesInsideTheTilesRightEdgeWithoutAdjustment) {
  const struct {
    std::string name;
    WindowGeometry geometry;
    double contentWidth;
    Outcome expected;
  } cases[] = {
      {"390 wide on a 1440 by 900 tile", onDisplay({0, 0, 1440, 900}), 390,
       CompanionPlacement{rect(0, 0, 1440, 900), rect(1050, 0, 390, 900), std::nullopt,
                          Boundary::topRightDisplay{kDisplay}}},
      {"the display's visible frame is neither used nor checked", onDisplay({0, 0, 1440, 900}, {kNaN, 0, 0, 0}), 300,
       CompanionPlacement{rect(0, 0, 1440, 900), rect(1140, 0, 300, 900), std::nullopt,
                          Boundary::topRightDisplay{kDisplay}}},
      {"top-right corner outside every display",
       withoutTopRightDisplay({0, 0, 1440, 900}, DisplaySelectionError::topRightAnchorOutsideDisplays{}), 390,
       CompanionPlacement{rect(0, 0, 1440, 900), rect(1050, 0, 390, 900), std::nullopt,
                          Boundary::maximumIntersectionAfterTopRightOutsideDisplays{kGeometryDisplay}}},
      {"content width 0", onDisplay({0, 0, 1440, 900}), 0,
       std::unexpected(PlacementFailure::fullscreenContentWidthInvalid{0})},
      {"content width infinite", onDisplay({0, 0, 1440, 900}), kInfinity,
       std::unexpected(PlacementFailure::fullscreenContentWidthInvalid{kInfinity})},
      {"content width negative", onDisplay({0, 0, 1440, 900}), -390,
       std::unexpected(PlacementFailure::fullscreenContentWidthInvalid{-390})},
      {"an invalid tile is reported before the width", onDisplay({0, 0, 1440, -0.0}), 0,
       invalid(Role::target, rect(0, 0, 1440, -0.0), Violation::nonPositiveSize)},
      {"no displays", withoutTopRightDisplay({0, 0, 1440, 900}, DisplaySelectionError::noDisplays{}), 390,
       std::unexpected(PlacementFailure::topRightDisplayUnavailable{DisplaySelectionError::noDisplays{}})},
  };
  const auto policy = applicationPolicy();
  for (const auto& test : cases) {
    const auto placed = policy.fullscreenPlacement(test.geometry, test.contentWidth);
    EXPECT_EQ(placed, test.expected) << test.name << ": " << outcomeText(placed);
  }
  // Not a number is no width either (and compares unequal to itself, so the case is checked apart).
  const auto notANumber = policy.fullscreenPlacement(onDisplay({0, 0, 1440, 900}), kNaN);
  ASSERT_FALSE(notANumber);
  EXPECT_TRUE(std::holds_alternative<PlacementFailure::fullscreenContentWidthInvalid>(notANumber.error().value));
}

TEST(CompanionPlacementPolicyTest, TheCompanionFrameBesideAHeldTargetFrameFollowsTheConfiguration) {
  EXPECT_EQ(applicationPolicy().companionFrame(rect(100, 100, 800, 600), {kVisible}), rect(884, 72, 430, 644));
  const auto spaced = CompanionPlacementPolicy(
      CompanionPlacementConfiguration::make(300, {.top = 1, .right = 2, .bottom = 3, .left = 4}, 10, 320, 600, 200).value());
  EXPECT_EQ(spaced.companionFrame(rect(100, 100, 800, 600), {kVisible}), rect(906, 97, 306, 604));
  EXPECT_EQ(spaced.companionFrame(rect(100, 100, 800, 150), {kVisible}), rect(906, 97, 306, 204));
  EXPECT_EQ(applicationPolicy().companionFrame(rect(100, kInfinity, 800, 600), {kVisible}).error(),
            PlacementFailure(PlacementFailure::invalidRect{Role::target, rect(100, kInfinity, 800, 600), Violation::nonFinite}));
}

// Beside a target shorter than 480 the content is 480 tall (524 with the shadow margins): its composer at
// its foot is on the screen wherever the target's bottom is, and it stays beside the whole target.
TEST(CompanionPlacementPolicyTest, BesideAShortTargetThePanelKeepsItsMinimumHeightOnTheScreen) {
  const struct {
    std::string name;
    GeometryRect target;
    GeometryRect visible;
    AppKitGlobalRect expected;
  } cases[] = {
      {"a 124 tall dialog mid-screen: the panel grows upwards from its bottom", {100, 300, 400, 124}, kVisible,
       rect(484, 272, 430, 524)},
      {"a dialog at the screen's top: the panel grows downwards, under the top", {100, 760, 400, 124}, kVisible,
       rect(484, 392, 430, 524)},
      {"a dialog at the screen's bottom: the panel's foot level with the screen's", {100, 0, 400, 124}, kVisible,
       rect(484, -28, 430, 524)},
      {"a screen lower than the minimum: the panel as tall as the screen", {100, 50, 400, 124}, {0, 0, 1440, 300},
       rect(484, -28, 430, 344)},
      {"a display above the origin", {100, 1000, 400, 124}, {0, 900, 1440, 300}, rect(484, 872, 430, 344)},
      {"a target taller than the minimum: as tall as the target", {100, 100, 400, 600}, kVisible, panelBeside({100, 100, 400, 600})},
      {"a target off the screen: the panel beside it, off the screen too", {100, -500, 400, 124}, kVisible,
       rect(484, -528, 430, 524)},
  };
  const auto policy = applicationPolicy();
  for (const auto& test : cases) {
    const auto placed = policy.placement(onDisplay(test.target, test.visible), std::nullopt, {});
    ASSERT_TRUE(placed) << test.name;
    EXPECT_EQ(placed->companionFrame, test.expected) << test.name << ": " << outcomeText(placed);
    EXPECT_EQ(policy.companionFrame({test.target}, {test.visible}), test.expected) << test.name;
  }
}

TEST(CompanionPlacementPolicyTest, TheRectangleCheckFindsNonFiniteComponentsBeforeEmptySizes) {
  const struct {
    AppKitGlobalRect rect;
    std::optional<Violation> violation;
  } cases[] = {
      {rect(0, 0, 10, 10), std::nullopt},
      {rect(-5, -5, -10, -10), std::nullopt},
      {rect(kNaN, 0, 10, 10), Violation::nonFinite},
      {rect(0, kInfinity, 10, 10), Violation::nonFinite},
      {rect(0, 0, -kInfinity, 10), Violation::nonFinite},
      {rect(0, 0, 0, kNaN), Violation::nonFinite},
      {rect(0, 0, 0, 10), Violation::nonPositiveSize},
      {rect(0, 0, 10, 0), Violation::nonPositiveSize},
      {rect(0, 0, -0.0, 10), Violation::nonPositiveSize},
  };
  for (const auto& test : cases) {
    const auto checked = CompanionPlacementPolicy::validateRect(Role::adjustedTarget, test.rect);
    if (!test.violation) {
      EXPECT_TRUE(checked) << test.rect.rawValue.width << "x" << test.rect.rawValue.height;
      continue;
    }
    ASSERT_FALSE(checked);
    const auto* failure = std::get_if<PlacementFailure::invalidRect>(&checked.error().value);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->role, Role::adjustedTarget);
    EXPECT_EQ(failure->violation, *test.violation) << test.rect.rawValue.x << ", " << test.rect.rawValue.height;
  }
}

TEST(CompanionPlacementConfigurationTest, EachMemberIsCheckedInOrderAndCarriesTheValueRefused) {
  using ConfigurationFailure = CompanionPlacementConfigurationFailure;
  const CompanionPanelShadowInsets insets{16, 24, 28, 16};
  const struct {
    std::string name;
    double contentWidth;
    CompanionPanelShadowInsets insets;
    double gap;
    double minimumWidth;
    double threshold;
    std::optional<ConfigurationFailure> expected;
    double minimumHeight = 480;
  } cases[] = {
      {"the application's values", 390, insets, 0, 320, 600, std::nullopt},
      {"negative zero insets and gap, zero threshold", 390, {-0.0, -0.0, -0.0, -0.0}, -0.0, 320, 0, std::nullopt},
      {"content width 0", 0, insets, 0, 320, 600, ConfigurationFailure::contentWidthInvalid{0}},
      {"content width infinite", kInfinity, insets, 0, 320, 600, ConfigurationFailure::contentWidthInvalid{kInfinity}},
      {"negative top inset", 390, {-1, 24, 28, 16}, 0, 320, 600,
       ConfigurationFailure::shadowInsetInvalid{{-1, 24, 28, 16}}},
      {"infinite right inset", 390, {16, kInfinity, 28, 16}, 0, 320, 600,
       ConfigurationFailure::shadowInsetInvalid{{16, kInfinity, 28, 16}}},
      {"negative bottom inset", 390, {16, 24, -28, 16}, 0, 320, 600,
       ConfigurationFailure::shadowInsetInvalid{{16, 24, -28, 16}}},
      {"negative left inset", 390, {16, 24, 28, -0.5}, 0, 320, 600,
       ConfigurationFailure::shadowInsetInvalid{{16, 24, 28, -0.5}}},
      {"negative gap", 390, insets, -1, 320, 600, ConfigurationFailure::visualGapInvalid{-1}},
      {"infinite gap", 390, insets, kInfinity, 320, 600, ConfigurationFailure::visualGapInvalid{kInfinity}},
      {"minimum width 0", 390, insets, 0, 0, 600, ConfigurationFailure::minimumTargetWidthInvalid{0}},
      {"negative threshold", 390, insets, 0, 320, -600, ConfigurationFailure::smallTargetWidthThresholdInvalid{-600}},
      {"infinite threshold", 390, insets, 0, 320, kInfinity,
       ConfigurationFailure::smallTargetWidthThresholdInvalid{kInfinity}},
      {"no minimum height", 390, insets, 0, 320, 600, std::nullopt, 0},
      {"negative minimum height", 390, insets, 0, 320, 600, ConfigurationFailure::minimumContentHeightInvalid{-1}, -1},
      {"infinite minimum height", 390, insets, 0, 320, 600, ConfigurationFailure::minimumContentHeightInvalid{kInfinity},
       kInfinity},
      {"the first member refused is the one reported", 0, {-1, 0, 0, 0}, -1, 0, -1,
       ConfigurationFailure::contentWidthInvalid{0}, -1},
  };
  for (const auto& test : cases) {
    const auto made =
        CompanionPlacementConfiguration::make(test.contentWidth, test.insets, test.gap, test.minimumWidth, test.threshold,
                                              test.minimumHeight);
    if (!test.expected) {
      EXPECT_TRUE(made) << test.name << ": " << made.error().describe();
      continue;
    }
    ASSERT_FALSE(made) << test.name;
    EXPECT_EQ(made.error(), *test.expected) << test.name << ": " << made.error().describe();
  }
  // Values that are not numbers are refused too (and never equal themselves, so only the case is compared).
  const auto notANumber = CompanionPlacementConfiguration::make(390, {16, kNaN, 28, 16}, 0, 320, 600, 480);
  ASSERT_FALSE(notANumber);
  EXPECT_TRUE(std::holds_alternative<ConfigurationFailure::shadowInsetInvalid>(notANumber.error().value));
  EXPECT_EQ(notANumber.error().describe(),
            "Wayfern.CompanionPlacementConfigurationFailure.shadowInsetInvalid(shadowInsets: (top: 16, right: nan, "
            "bottom: 28, left: 16))");
  const auto gap = CompanionPlacementConfiguration::make(390, insets, kNaN, 320, 600, 480);
  ASSERT_FALSE(gap);
  EXPECT_TRUE(std::holds_alternative<ConfigurationFailure::visualGapInvalid>(gap.error().value));
}

}  // namespace
}  // namespace wayfern
