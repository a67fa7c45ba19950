#include "app/companion/mascot_target_resolution/eligibility/mascot_window_field_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_owned_window_source.hpp"

namespace wayfern {
namespace mascot_window_field_rules_test {

using Reason = MascotWindowIneligibilityReason;
using Unavailability = MascotOwnedWindowClassificationUnavailability;

constexpr std::int32_t kOwnProcess = 4242;
constexpr std::int32_t kOther = 700;
constexpr std::int32_t kExcluded = 900;
constexpr double kMinimum = 36.0 / 0.13;

MascotWindowEligibilityConfiguration configuration() {
  return {{kExcluded}, kOwnProcess, 0, kMinimum, *MascotFullscreenWindowFrameResolver::create(1.0)};
}

struct FieldRuleCase {
  const char* name;
  OnScreenWindowCandidate candidate;
  std::optional<Reason> expected;
};

OnScreenWindowCandidate window(std::int32_t processID, std::uint32_t windowID = 10, double width = 800,
                               double height = 600) {
  return {{windowID, processID}, 0, {{100, 100, width, height}, WindowCoordinateSpace::windowServerGlobalTopLeft}, 0,
          true, 1};
}

OnScreenWindowCandidate with(OnScreenWindowCandidate candidate, auto change) {
  change(candidate);
  return candidate;
}

TEST(MascotWindowFieldRules, RejectEachWindowWithTheFirstRuleItFails) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const double justNarrower = std::nextafter(kMinimum, 0.0);
  const FieldRuleCase cases[] = {
      {"an ordinary window", window(kOther), std::nullopt},
      {"excluded process", window(kExcluded), Reason::excludedProcess{kExcluded}},
      {"excluded before off screen", with(window(kExcluded), [](auto& c) { c.isOnScreen = false; }),
       Reason::excludedProcess{kExcluded}},
      {"own companion panel", window(kOwnProcess, 1), Reason::ownedAttachedSurface{MascotOwnedAttachedSurfaceKind::companion}},
      {"own mascot overlay", window(kOwnProcess, 2),
       Reason::ownedAttachedSurface{MascotOwnedAttachedSurfaceKind::mascotOverlay}},
      {"own conversation window", window(kOwnProcess, 3), std::nullopt},
      {"own conversation window off screen", with(window(kOwnProcess, 3), [](auto& c) { c.isOnScreen = false; }),
       Reason::notOrderedOnScreen{}},
      {"own window the registry does not know", window(kOwnProcess, 99),
       Reason::ownedWindowClassificationUnavailable{Unavailability::windowNotRegistered{{99, kOwnProcess}}}},
      {"own surface before transparency", with(window(kOwnProcess, 1), [](auto& c) { c.alpha = 0; }),
       Reason::ownedAttachedSurface{MascotOwnedAttachedSurfaceKind::companion}},
      {"off screen", with(window(kOther), [](auto& c) { c.isOnScreen = false; }), Reason::notOrderedOnScreen{}},
      {"off screen before transparency", with(window(kOther), [](auto& c) { c.isOnScreen = false; c.alpha = 0; }),
       Reason::notOrderedOnScreen{}},
      {"alpha 0", with(window(kOther), [](auto& c) { c.alpha = 0; }), Reason::transparent{0}},
      {"alpha -0 equals alpha 0", with(window(kOther), [](auto& c) { c.alpha = -0.0; }), Reason::transparent{0}},
      {"negative alpha", with(window(kOther), [](auto& c) { c.alpha = -0.5; }), Reason::transparent{-0.5}},
      {"alpha 0.01", with(window(kOther), [](auto& c) { c.alpha = 0.01; }), std::nullopt},
      {"transparent before empty", with(window(kOther, 10, 0, 0), [](auto& c) { c.alpha = 0; }), Reason::transparent{0}},
      {"no width", window(kOther, 10, 0, 600), Reason::emptyBounds{}},
      {"no height", window(kOther, 10, 800, 0), Reason::emptyBounds{}},
      {"NaN width", window(kOther, 10, nan, 600), Reason::emptyBounds{}},
      {"NaN height", window(kOther, 10, 800, nan), Reason::emptyBounds{}},
      {"negative width counts by its magnitude", window(kOther, 10, -800, 600), std::nullopt},
      {"negative narrow width", window(kOther, 10, -100, 600), Reason::narrowerThanLayoutMinimum{100, kMinimum}},
      {"276 points", window(kOther, 10, 276, 600), Reason::narrowerThanLayoutMinimum{276, 276.9230769230769}},
      {"a hair narrower", window(kOther, 10, justNarrower, 600), Reason::narrowerThanLayoutMinimum{justNarrower, kMinimum}},
      {"exactly the minimum", window(kOther, 10, 276.9230769230769, 600), std::nullopt},
      {"an infinite width is left to the frame check", window(kOther, 10, infinity, 600), std::nullopt},
      {"the layer is not examined", with(window(kOther), [](auto& c) { c.layer = 25; }), std::nullopt},
  };
  testing::ScriptedOwnedWindowSource owned(kOwnProcess);
  owned.registerWindow(1, MascotOwnedAttachedSurfaceKind::companion);
  owned.registerWindow(2, MascotOwnedAttachedSurfaceKind::mascotOverlay);
  owned.registerWindow(3);
  const auto rules = configuration();
  for (const auto& c : cases) {
    EXPECT_EQ(fieldRuleRejection(c.candidate, rules, owned), c.expected) << c.name;
  }
}

TEST(MascotWindowFieldRules, AnOwnWindowOfAnotherRegistryIsAProcessMismatch) {
  // The registry was made for another process than the one the policy calls its own.
  testing::ScriptedOwnedWindowSource owned(5151);
  owned.registerWindow(3);
  EXPECT_EQ(fieldRuleRejection(window(kOwnProcess, 3), configuration(), owned),
            Reason(Reason::ownedWindowClassificationUnavailable{Unavailability::processMismatch{5151, kOwnProcess}}));
  // Windows of other processes never reach the registry.
  EXPECT_EQ(fieldRuleRejection(window(kOther, 3), configuration(), owned), std::nullopt);
}

TEST(MascotWindowFieldRules, OnlyAnAreaSharedWithADisplayCounts) {
  const DesktopTopology topology{{1, 1080},
                                 {{1, {{0, 0, 1920, 1080}}, {{0, 0, 1920, 1080}}},
                                  {2, {{1920, 0, 1920, 1080}}, {{1920, 0, 1920, 1080}}}}};
  const struct {
    const char* name;
    GeometryRect frame;
    bool onADisplay;
  } cases[] = {
      {"inside display 1", {100, 100, 800, 600}, true},
      {"across both", {1800, 100, 800, 600}, true},
      {"inside display 2 only", {2000, 100, 800, 600}, true},
      {"left of every display", {-900, 100, 800, 600}, false},
      {"touching display 1's left edge", {-800, 100, 800, 600}, false},
      {"touching display 1's top edge", {100, 1080, 800, 600}, false},
      {"touching display 2's right edge", {3840, 100, 800, 600}, false},
      {"a hair over the top edge", {100, 1079.5, 800, 600}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(liesOnADisplay({c.frame}, topology), c.onADisplay) << c.name;
}

}  // namespace mascot_window_field_rules_test
}  // namespace wayfern
