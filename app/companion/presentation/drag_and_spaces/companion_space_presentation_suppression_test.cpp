#include "app/companion/presentation/drag_and_spaces/companion_space_presentation_suppression.hpp"

#include <gtest/gtest.h>

#include "app/companion/presentation/drag_and_spaces/testing/companion_drag_and_spaces_test_values.hpp"

namespace companion_drag_tests {
namespace {

using Continuation = CompanionSpaceSuppressionContinuation;

TEST(CompanionSpacePresentationSuppression, ATransitionIsTimedByItsNewestDisplaySystemEvidenceOnly) {
  struct Case {
    const char* name;
    WindowFact<DesktopSpacePhase> spacePhase;
    std::optional<WallTime> expected;
  };
  const Case cases[] = {
      {"display-system times", transitioningAt({9, 5}), at(9)},
      {"no display-system evidence",
       knownFact(DesktopSpacePhase::transitioning, {evidenceAt(WindowEvidenceSource::windowServer, 9)}), std::nullopt},
      {"stable", knownFact(DesktopSpacePhase::stable, {evidenceAt(WindowEvidenceSource::displaySystem, 9)}),
       std::nullopt},
      {"conflicted", conflictedFact(DesktopSpacePhase::stable, DesktopSpacePhase::transitioning), std::nullopt},
      {"unavailable", unavailableFact<DesktopSpacePhase>(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto snapshot = settledSnapshot();
    snapshot.spacePhase = c.spacePhase;
    EXPECT_EQ(latestSpaceTransitionObservation(snapshot), c.expected) << c.name;
  }
}

TEST(CompanionSpacePresentationSuppression, OnlyAnOnScreenWindowServerFrameStrictlyAfterTheTimeCounts) {
  struct Case {
    const char* name;
    WindowSnapshot snapshot;
    bool found;
  };
  auto notOnScreen = settledSnapshot(11);
  notOnScreen.visibility = knownFact(WindowVisibility::notOrderedOnScreen);
  auto unavailableGeometry = settledSnapshot(11);
  unavailableGeometry.geometry = unavailableFact<WindowGeometry>();
  auto accessibilityOnly = settledSnapshot();
  accessibilityOnly.geometry = knownFact(geometryAt(1, 2), {evidenceAt(WindowEvidenceSource::accessibility, 11)});
  const Case cases[] = {
      {"newer", settledSnapshot(11), true},
      {"exactly as old", settledSnapshot(10), false},
      {"older", settledSnapshot(9), false},
      {"not ordered on screen", notOnScreen, false},
      {"geometry unavailable", unavailableGeometry, false},
      {"accessibility evidence only", accessibilityOnly, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowServerGeometryObservedAfter(c.snapshot, at(10)).has_value(), c.found) << c.name;
  }
  EXPECT_EQ(windowServerGeometryObservedAfter(settledSnapshot(11), at(10)), geometryAt(100, 200));
}

TEST(CompanionSpacePresentationSuppression, BeginsOnlyOnATransitionWhileVisibleAfterAPlacement) {
  auto transitioning = settledSnapshot();
  transitioning.spacePhase = transitioningAt({4});
  const std::optional<CompanionPlacementDisplayBoundary> placed =
      CompanionPlacementDisplayBoundary::maximumIntersectionAfterTopRightOutsideDisplays{7};
  struct Case {
    const char* name;
    WindowSnapshot snapshot;
    bool visible;
    std::optional<CompanionPlacementDisplayBoundary> boundary;
    bool begins;
  };
  const Case cases[] = {
      {"visible after a placement", transitioning, true, placed, true},
      {"hidden or awaiting", transitioning, false, placed, false},
      {"before any placement", transitioning, true, std::nullopt, false},
      {"stable space", settledSnapshot(), true, placed, false},
  };
  for (const auto& c : cases) {
    const auto began = beginningSpacePresentationSuppression(c.snapshot, c.visible, c.boundary);
    EXPECT_EQ(began.has_value(), c.begins) << c.name;
  }
  EXPECT_EQ(beginningSpacePresentationSuppression(transitioning, true, placed),
            (CompanionSpacePresentationSuppression::active{7, 7, at(4)}));
}

TEST(CompanionSpacePresentationSuppression, EachSnapshotExtendsHoldsOrEndsTheSuppression) {
  const CompanionSpacePresentationSuppression::active suppression{3, 5, at(10)};
  const auto desktop = std::optional(CompanionPresentationMode::desktopAttachment);
  const auto withLifecycle = [](WindowSnapshot snapshot, WindowFact<WindowLifecycle> lifecycle) {
    snapshot.lifecycle = std::move(lifecycle);
    return snapshot;
  };
  auto olderTransition = settledSnapshot(11);
  olderTransition.spacePhase = transitioningAt({8});
  auto newerTransition = settledSnapshot(11);
  newerTransition.spacePhase = transitioningAt({12});
  auto undatedTransition = settledSnapshot(11);
  undatedTransition.spacePhase = knownFact(DesktopSpacePhase::transitioning);
  auto fullscreen = settledSnapshot(11);
  fullscreen.fullscreen = knownFact(WindowFullscreen::fullscreen);
  auto spaceUnknown = settledSnapshot(11);
  spaceUnknown.spacePhase = unavailableFact<DesktopSpacePhase>();
  auto notOnScreen = settledSnapshot(11);
  notOnScreen.visibility = knownFact(WindowVisibility::notOrderedOnScreen);

  struct Case {
    const char* name;
    WindowSnapshot snapshot;
    std::optional<CompanionPresentationMode> mode;
    Continuation expected;
  };
  const Case cases[] = {
      {"older transition keeps the newer time", olderTransition, desktop, Continuation::extended{suppression}},
      {"newer transition advances", newerTransition, desktop, Continuation::extended{{3, 5, at(12)}}},
      {"transition without display-system evidence", undatedTransition, desktop, Continuation::held{}},
      {"frame exactly as old as the transition", settledSnapshot(10), desktop, Continuation::held{}},
      {"fresh frame, windowed, desktop", settledSnapshot(11), desktop, Continuation::ended{true}},
      {"fresh frame, full screen", fullscreen, desktop, Continuation::ended{false}},
      {"fresh frame, last shown as a tile", settledSnapshot(11), CompanionPresentationMode::fullscreenTile,
       Continuation::ended{false}},
      {"fresh frame, never presented", settledSnapshot(11), std::nullopt, Continuation::ended{false}},
      {"not ordered on screen", notOnScreen, desktop, Continuation::held{}},
      {"space unknown, live", spaceUnknown, desktop, Continuation::held{}},
      {"space unknown, closed", withLifecycle(spaceUnknown, knownFact(WindowLifecycle::closed)), desktop,
       Continuation::ended{false}},
      {"minimized", withLifecycle(settledSnapshot(9), knownFact(WindowLifecycle::minimized)), desktop,
       Continuation::ended{false}},
      {"process terminated", withLifecycle(settledSnapshot(9), knownFact(WindowLifecycle::processTerminated)), desktop,
       Continuation::ended{false}},
      {"lifecycle unavailable", withLifecycle(settledSnapshot(11), unavailableFact<WindowLifecycle>()), desktop,
       Continuation::held{}},
      {"lifecycle conflicted",
       withLifecycle(settledSnapshot(11), conflictedFact(WindowLifecycle::live, WindowLifecycle::closed)), desktop,
       Continuation::held{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(continuingSpacePresentationSuppression(c.snapshot, suppression, c.mode), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace companion_drag_tests
