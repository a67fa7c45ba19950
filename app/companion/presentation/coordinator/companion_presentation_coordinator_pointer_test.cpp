// Presses of the primary button on the target, as the pointer source reports them: where a press counts
// as one on the target, what a press and a release change in the geometry fusion, and a window-server
// move that waited for such a press.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"
#include "app/companion/presentation/testing/stamped_target_observations.hpp"

namespace wayfern::companion_pointer_tests {
namespace {

using companion_presentation_testing::ObservedTargetFacts;
using Phase = PrimaryPointerInteractionPhase;

struct PressedCompanion : companion_presentation_testing::CompanionCoordinatorHarness {
  void press(Phase phase, GeometryPoint location) {
    sources.pointer->press(phase, {location});
    poll();
  }
  bool isPressOnTarget() const { return coordinator->geometryFusion().isTargetPointerInteractionActive(); }
};

class CompanionCoordinatorPointerTest : public ::testing::Test, public PressedCompanion {};

// The target is presented at (200, 200, 800, 600): a press up to 4 points outside its frame is on it.
TEST_F(CompanionCoordinatorPointerTest, APressUpToFourPointsOutsideTheTargetIsOnTheTarget) {
  struct Case {
    std::string name;
    GeometryPoint location;
    bool onTarget;
  };
  const std::vector<Case> cases{
      {"inside", {600, 500}, true},           {"3 points left", {197, 500}, true},
      {"5 points left", {195, 500}, false},   {"3 points right", {1003, 500}, true},
      {"5 points right", {1005, 500}, false}, {"3 points below", {600, 197}, true},
      {"5 points below", {600, 195}, false},  {"3 points above", {600, 803}, true},
      {"5 points above", {600, 805}, false},
  };
  start();
  observe();
  ASSERT_EQ(coordinator->snapshotPath().lastPresentationGeometry->frame, testing::globalRect(200, 200, 800, 600));
  for (const Case& pressed : cases) {
    SCOPED_TRACE(pressed.name);
    press(Phase::began, pressed.location);
    EXPECT_EQ(isPressOnTarget(), pressed.onTarget);
    // A release anywhere ends it.
    press(Phase::ended, {5000, 5000});
    EXPECT_FALSE(isPressOnTarget());
  }
}

TEST_F(CompanionCoordinatorPointerTest, APressBeforeAnyPresentationOrOutsideRunningChangesNothing) {
  start();
  press(Phase::began, {600, 500});
  EXPECT_FALSE(isPressOnTarget()) << "nothing was presented yet";

  observe();
  press(Phase::began, {600, 500});
  ASSERT_TRUE(isPressOnTarget());
  press(Phase::ended, {600, 500});
  coordinator->fail(Failure::observationEndedUnexpectedly());
  poll();
  EXPECT_FALSE(isPressOnTarget());
}

TEST_F(CompanionCoordinatorPointerTest, APressReportedByAnotherSourceThanTheSystemFailsTheCoordinator) {
  start();
  observe();
  sources.pointer->latestStream()->yield(
      {Phase::began, {{600, 500}}, testing::evidenceOf(WindowEvidenceSource::windowServer)});
  poll();
  EXPECT_EQ(shownFailure(), Failure::invalidPointerInteractionEvidence(WindowEvidenceSource::windowServer));
}

// A full-screen target: accessibility and the window server agree on its frame, then the window server
// alone reports it moved. Nothing explains the move, so the panel stays; a press on the target explains
// it, and the latest snapshot is looked at again.
TEST_F(CompanionCoordinatorPointerTest, APressOnTheTargetLetsAWindowServerMoveThatWaitedForItThrough) {
  start();
  const WindowGeometry agreed = testing::geometryAt(200, 200);
  target.accessibility->send(WindowObservationEvent::observed{testing::batchOf({testing::observationOf(
      kTarget, WindowObservedFact::geometry{agreed}, testing::evidenceOf(WindowEvidenceSource::accessibility))})});
  observe({.geometry = agreed, .fullscreen = WindowFullscreen::fullscreen});
  ASSERT_EQ(coordinator->snapshotPath().lastPresentationGeometry->frame, agreed.frame);
  const auto shown = presenter->applied.size();

  observe({.geometry = testing::geometryAt(260, 200), .fullscreen = WindowFullscreen::fullscreen});
  ASSERT_TRUE(coordinator->geometryFusion().isAwaitingInteractionConfirmation());
  EXPECT_EQ(coordinator->snapshotPath().lastPresentationGeometry->frame, agreed.frame);

  press(Phase::began, {600, 500});
  EXPECT_FALSE(coordinator->geometryFusion().isAwaitingInteractionConfirmation());
  EXPECT_EQ(coordinator->snapshotPath().lastPresentationGeometry->frame, testing::globalRect(260, 200, 800, 600));
  EXPECT_GT(presenter->applied.size(), shown) << "the panel follows the moved target";
}

// On a desktop whose display system reports space changes: while the target's space changes, the activity
// facts are still kept but the held panel is not updated, and a press on the target is kept; a release
// discards it, and one kept to the end of the change becomes the pointer interaction under way.
TEST_F(CompanionCoordinatorPointerTest, DuringASpaceChangeFactsAreKeptAndAPressWaitsForItsEnd) {
  using WallTime = std::chrono::system_clock::time_point;
  const auto at = [](int seconds) { return WallTime(std::chrono::seconds(1'800'000'000 + seconds)); };
  companion_presentation_testing::SpaceReportingTarget desktop{io.get_executor(), clock, target};
  const auto space = [&](DesktopSpacePhase phase, int seconds) {
    desktop.sendSpacePhase(kTarget, phase, at(seconds));
    poll();
  };
  const auto frame = [&](int seconds) {
    companion_presentation_testing::sendWindowServerFacts(target, {}, at(seconds), false);
    poll();
  };
  const auto isSuppressed = [&] {
    return std::holds_alternative<CompanionSpacePresentationSuppression::active>(
        coordinator->dragAndSpaces().spacePresentationSuppression.value);
  };
  const auto& deferred = [&]() -> const std::optional<WindowEvidence>& {
    return coordinator->targetActivity().deferredTargetPointerInteraction;
  };
  start();
  frame(0);
  space(DesktopSpacePhase::stable, 0);
  space(DesktopSpacePhase::transitioning, 10);
  ASSERT_TRUE(isSuppressed());

  const auto applied = presenter->targetApplicationStates.size();
  target.activation->activate(kOtherProcess);
  poll();
  EXPECT_EQ(coordinator->targetActivity().frontmostProcessID, kOtherProcess);
  EXPECT_EQ(presenter->targetApplicationStates.size(), applied) << "the held panel was updated";

  press(Phase::began, {600, 500});
  EXPECT_TRUE(deferred().has_value());
  EXPECT_FALSE(isPressOnTarget());
  press(Phase::ended, {600, 500});
  EXPECT_FALSE(deferred().has_value());

  press(Phase::began, {600, 500});
  ASSERT_TRUE(deferred().has_value());
  space(DesktopSpacePhase::stable, 11);
  frame(12);
  ASSERT_FALSE(isSuppressed());
  EXPECT_TRUE(isPressOnTarget()) << "the press kept through the change applies at its end";
  EXPECT_FALSE(deferred().has_value());
}

}  // namespace
}  // namespace wayfern::companion_pointer_tests
