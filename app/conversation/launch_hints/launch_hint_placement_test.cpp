// Where the two launch hints go, with the constants of their placements and the bubble's outline.
#include <gtest/gtest.h>

#include <limits>

#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_shape.hpp"

namespace wayfern {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

AppKitGlobalRect rect(double x, double y, double width, double height) { return {{x, y, width, height}}; }

TEST(FullscreenMascotHandoffHintPlacementTest, TheCardSitsSixteenPointsInFromTheTopRightOnWholePoints) {
  struct Case {
    AppKitGlobalRect visible;
    AppKitGlobalRect card;
  };
  const Case cases[] = {
      {rect(0, 0, 1440, 875), rect(1072, 787, 352, 72)},
      // The smallest area that holds it: the card 16 from every edge.
      {rect(100, 50, 384, 104), rect(116, 66, 352, 72)},
      // A fractional area: the card grows outwards to whole points.
      {rect(0.5, 0.25, 1000.25, 600.5), rect(632, 512, 353, 73)},
      // A display left of and below the primary one.
      {rect(-1920, -200, 1920, 1080), rect(-368, 792, 352, 72)},
  };
  for (const Case& c : cases) {
    const auto frame = FullscreenMascotHandoffHintPlacementPolicy{}.frame(c.visible);
    ASSERT_TRUE(frame) << c.visible.rawValue.x;
    EXPECT_EQ(*frame, c.card) << c.visible.rawValue.x;
  }
}

TEST(FullscreenMascotHandoffHintPlacementTest, AnUnusableOrSmallAreaFailsWithWhatWasGiven) {
  using Failure = FullscreenMascotHandoffHintPlacementFailure;
  const AppKitGlobalRect invalid[] = {rect(0, 0, 0, 600), rect(0, 0, 800, -1), rect(kInfinity, 0, 800, 600),
                                      rect(0, kNaN, 800, 600), rect(0, 0, kInfinity, 600)};
  for (const auto& visible : invalid) {
    const auto frame = FullscreenMascotHandoffHintPlacementPolicy{}.frame(visible);
    ASSERT_FALSE(frame);
    const auto* failure = std::get_if<Failure::invalidVisibleScreenFrame>(&frame.error().value);
    ASSERT_NE(failure, nullptr);
    // NaN never equals itself: compare what is comparable.
    EXPECT_EQ(failure->visibleScreenFrame.rawValue.width, visible.rawValue.width);
  }
  for (const auto& visible : {rect(0, 0, 383, 200), rect(0, 0, 800, 103)}) {
    const auto frame = FullscreenMascotHandoffHintPlacementPolicy{}.frame(visible);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error(), (Failure{Failure::insufficientVisibleScreenSpace{visible, {352, 72}, 16}}));
  }
}

TEST(MenuBarMascotHintPlacementTest, TheBubbleHangsBelowTheButtonWithItsArrowOnTheButtonsMiddle) {
  struct Case {
    const char* what;
    MenuBarMascotHintAnchor anchor;
    std::optional<MenuBarMascotHintPlacement> placement;
  };
  const Case cases[] = {
      {"centred", {rect(990, 876, 20, 24), rect(0, 0, 1440, 900)}, {{rect(844, 730, 312, 140), 156}}},
      // Near the right edge: held 12 inside, the arrow moved right up to the end of the straight edge.
      {"arrow at its last point", {rect(1392, 876, 20, 24), rect(0, 0, 1440, 900)}, {{rect(1116, 730, 312, 140), 286}}},
      {"arrow past its end", {rect(1420, 876, 20, 24), rect(0, 0, 1440, 900)}, std::nullopt},
      {"near the left edge", {rect(0, 876, 20, 24), rect(0, 0, 1440, 900)}, std::nullopt},
      {"arrow at its first point", {rect(28, 876, 20, 24), rect(0, 0, 1440, 900)}, {{rect(12, 730, 312, 140), 26}}},
      {"screen 336 wide", {rect(158, 876, 20, 24), rect(0, 0, 336, 900)}, {{rect(12, 730, 312, 140), 156}}},
      {"screen 335 wide", {rect(158, 876, 20, 24), rect(0, 0, 335, 900)}, std::nullopt},
      {"too low a screen", {rect(158, 140, 20, 24), rect(0, 0, 1440, 164)}, std::nullopt},
      {"just high enough", {rect(158, 158, 20, 24), rect(0, 0, 1440, 188)}, {{rect(12, 12, 312, 140), 156}}},
      {"button off the screen", {rect(1500, 876, 20, 24), rect(0, 0, 1440, 900)}, std::nullopt},
      {"empty button", {rect(990, 876, 0, 24), rect(0, 0, 1440, 900)}, std::nullopt},
      {"NaN button", {rect(kNaN, 876, 20, 24), rect(0, 0, 1440, 900)}, std::nullopt},
      {"infinite screen", {rect(990, 876, 20, 24), rect(0, 0, kInfinity, 900)}, std::nullopt},
      {"second screen", {rect(2430, 1956, 20, 24), rect(1440, 1080, 1440, 900)}, {{rect(2284, 1810, 312, 140), 156}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuBarMascotHintPlacementPolicy{}.placement(c.anchor), c.placement) << c.what;
  }
}

TEST(MenuBarMascotHintShapeTest, TheOutlineRunsFromTheArrowRoundTheBodysCorners) {
  using Step = MenuBarMascotHintPathElement::Kind;
  const auto path = MenuBarMascotHintShape{156}.path({0, 0, 312, 140});
  const std::vector<MenuBarMascotHintPathElement> expected{
      {Step::move, {18, 8}, {}},    {Step::line, {148, 8}, {}},
      {Step::line, {156, 0}, {}},   {Step::line, {164, 8}, {}},
      {Step::line, {294, 8}, {}},   {Step::quadCurve, {312, 26}, {312, 8}},
      {Step::line, {312, 122}, {}}, {Step::quadCurve, {294, 140}, {312, 140}},
      {Step::line, {18, 140}, {}},  {Step::quadCurve, {0, 122}, {0, 140}},
      {Step::line, {0, 26}, {}},    {Step::quadCurve, {18, 8}, {0, 8}},
      {Step::close, {}, {}},
  };
  EXPECT_EQ(path, expected);
  // The arrow follows arrowX and the rectangle's origin.
  const auto moved = MenuBarMascotHintShape{26}.path({10, 20, 312, 140});
  EXPECT_EQ(moved[2].point, (GeometryPoint{36, 20}));
  EXPECT_EQ(moved[1].point, (GeometryPoint{28, 28}));
}

}  // namespace
}  // namespace wayfern
